/*
 * Implements ProjectLock as a per-process table of lock files, keyed by thread and normalised
 * path, with each entry holding a holder count and the open descriptor. When the same thread
 * acquires again, acquire only raises the count and does not touch the file. Otherwise lockFile
 * opens the lock file and polls it until it gets the lock or the patience runs out, and the
 * descriptor then goes into the table. release lowers the count and erases the entry, with its
 * descriptor, when the count reaches zero.
 */
#include "project/project_lock.hpp"

#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <utility>

namespace varnelle {

namespace {

// The lock files held in this process, by thread and file, with how many ProjectLocks of
// that thread hold each. A ProjectLock may go in another thread than the one it was taken in.
struct Held {
    FileDescriptor fd;
    int holders = 0;
};
using HeldKey = std::pair<std::thread::id, std::string>;
// This mutex is never held while lockFile waits, so other threads can release and acquire locks in
// the meantime.
std::mutex heldMutex;
std::map<HeldKey, Held> held;

Expected<FileDescriptor> lockFile(const std::filesystem::path& file, std::string_view busy,
                                  const std::filesystem::path& busyWhere,
                                  std::chrono::milliseconds patience) {
    auto fd = platform::open(file, platform::OpenMode::Lock);
    if (!fd) return fail(Error::Code::Io, fd.error().text, file.string());
    // The lock is polled every 50 ms: with a patience of 0 it is tried once and then refused, and
    // with 3 s it is tried about 60 times. The refusal names busyWhere, not the lock file.
    const auto deadline = std::chrono::steady_clock::now() + patience;
    for (;;) {
        const auto locked = platform::tryLock(*fd);
        if (!locked) return fail(Error::Code::Io, locked.error().text, file.string());
        if (*locked) break;
        if (std::chrono::steady_clock::now() >= deadline) {
            return fail(Error::Code::Io, std::string(busy), busyWhere.string());
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return std::move(*fd);
}

}  // namespace

Expected<ProjectLock> ProjectLock::acquire(const ProjectPaths& paths,
                                           std::chrono::milliseconds patience) {
    return acquire(paths.lockFile(), kProjectBusy, paths.workingCopy(), patience);
}

Expected<ProjectLock> ProjectLock::acquireFile(const std::filesystem::path& file,
                                               std::string_view busy,
                                               std::chrono::milliseconds patience) {
    return acquire(file, busy, file, patience);
}

Expected<ProjectLock> ProjectLock::acquire(const std::filesystem::path& file, std::string_view busy,
                                           const std::filesystem::path& busyWhere,
                                           std::chrono::milliseconds patience) {
    // The path is normalised only lexically, so "VB_Project/./a.lock" and "VB_Project/a.lock"
    // share one entry, while two names reached through a link do not.
    HeldKey key{std::this_thread::get_id(), file.lexically_normal().string()};
    {
        const std::scoped_lock guard(heldMutex);
        if (auto it = held.find(key); it != held.end()) {
            ++it->second.holders;
            return ProjectLock(key.first, std::move(key.second));
        }
    }
    auto fd = lockFile(file, busy, busyWhere, patience);
    if (!fd) return std::unexpected(fd.error());
    const std::scoped_lock guard(heldMutex);
    held.emplace(key, Held{std::move(*fd), 1});
    return ProjectLock(key.first, std::move(key.second));
}

// The moved-from lock is left with an empty key, so its release does nothing. thread_ moves along
// with the key, so a release in another thread still finds the entry of the thread that took the
// lock.
ProjectLock::ProjectLock(ProjectLock&& other) noexcept
    : thread_(other.thread_), key_(std::exchange(other.key_, {})) {}

ProjectLock& ProjectLock::operator=(ProjectLock&& other) noexcept {
    if (this != &other) {
        release();
        thread_ = other.thread_;
        key_ = std::exchange(other.key_, {});
    }
    return *this;
}

ProjectLock::~ProjectLock() {
    release();
}

void ProjectLock::release() {
    if (key_.empty()) return;
    const std::scoped_lock guard(heldMutex);
    if (auto it = held.find({thread_, key_}); it != held.end() && --it->second.holders == 0)
        held.erase(it);
    key_.clear();
}

}  // namespace varnelle
