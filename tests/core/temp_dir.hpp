#pragma once

#ifdef _WIN32
#include <process.h>
#else
#include <unistd.h>
#endif

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>
#include <system_error>

namespace varnelle::test {

// A fresh folder under the system's temporary folder, removed with its content.
class TempDir {
public:
    TempDir() {
#ifdef _WIN32
        // No mkdtemp: a name of this process and a counter, taken when no other has it.
        static unsigned counter = 0;
        const auto base = std::filesystem::temp_directory_path();
        for (;;) {
            path_ = base / ("varnelle-test-" + std::to_string(::_getpid()) + "-" +
                            std::to_string(counter++));
            if (std::filesystem::create_directory(path_)) break;
        }
#else
        std::string tmpl = (std::filesystem::temp_directory_path() / "varnelle-test-XXXXXX").string();
        path_ = ::mkdtemp(tmpl.data());
#endif
    }
    ~TempDir() {
        std::error_code ec;
        std::filesystem::remove_all(path_, ec);
    }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    [[nodiscard]] const std::filesystem::path& path() const { return path_; }

private:
    std::filesystem::path path_;
};

// Makes `link` a symbolic link to `target`, a folder's link when `folder`, and says why not when
// the system cannot: Windows makes them only in developer mode or with the right to, Wine not at
// all. Tests then leave out what needs a link, with kNoSymlinks and the reason.
[[nodiscard]] inline std::error_code makeSymlink(const std::filesystem::path& target,
                                                 const std::filesystem::path& link, bool folder) {
    std::error_code ec;
    if (folder) {
        std::filesystem::create_directory_symlink(target, link, ec);
    } else {
        std::filesystem::create_symlink(target, link, ec);
    }
    return ec;
}
inline constexpr std::string_view kNoSymlinks = "no symbolic links can be made here: ";

inline void writeFile(const std::filesystem::path& p, std::string_view bytes) {
    std::ofstream out(p, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

template <typename Bytes>
inline void writeBytes(const std::filesystem::path& p, const Bytes& bytes) {
    writeFile(p, std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
}

inline std::string readFile(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

}  // namespace varnelle::test
