#include "project/project_lock.hpp"

#include <fcntl.h>
#include <sys/file.h>

#include <cerrno>
#include <string>
#include <system_error>
#include <thread>

namespace varnelle {

Expected<ProjectLock> ProjectLock::acquire(const ProjectPaths& paths,
                                           std::chrono::milliseconds patience) {
    const auto file = paths.lockFile();
    FileDescriptor fd(::open(file.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0644));
    if (!fd.valid())
        return fail(Error::Code::Io, std::generic_category().message(errno), file.string());
    const auto deadline = std::chrono::steady_clock::now() + patience;
    while (::flock(fd.get(), LOCK_EX | LOCK_NB) != 0) {
        if (errno != EWOULDBLOCK && errno != EINTR) {
            return fail(Error::Code::Io, std::generic_category().message(errno), file.string());
        }
        if (std::chrono::steady_clock::now() >= deadline) {
            return fail(Error::Code::Io, std::string(kProjectBusy), paths.workingCopy().string());
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return ProjectLock(std::move(fd));
}

}  // namespace varnelle
