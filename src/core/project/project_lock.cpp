#include "project/project_lock.hpp"

#include <string>
#include <thread>

namespace varnelle {

Expected<ProjectLock> ProjectLock::acquire(const ProjectPaths& paths,
                                           std::chrono::milliseconds patience) {
    const auto file = paths.lockFile();
    auto fd = platform::open(file, platform::OpenMode::Lock);
    if (!fd) return fail(Error::Code::Io, fd.error().text, file.string());
    const auto deadline = std::chrono::steady_clock::now() + patience;
    for (;;) {
        const auto locked = platform::tryLock(*fd);
        if (!locked) return fail(Error::Code::Io, locked.error().text, file.string());
        if (*locked) break;
        if (std::chrono::steady_clock::now() >= deadline) {
            return fail(Error::Code::Io, std::string(kProjectBusy), paths.workingCopy().string());
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return ProjectLock(std::move(*fd));
}

}  // namespace varnelle
