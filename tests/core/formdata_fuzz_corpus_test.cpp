// Replays every input the form-data fuzzer once crashed on, through the harness's own
// work. Each input ends right before a page that may not be read, so an over-read fails
// here even without the sanitizers.
#include <gtest/gtest.h>
#ifdef _WIN32
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
#else
#include <sys/mman.h>
#include <unistd.h>
#endif

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

#include "../../fuzz/form_data_fuzz.hpp"

namespace fs = std::filesystem;

namespace {

// The corpus is found relative to the parent of the directory the VARNELLE_SOURCE_DATA_DIR macro
// names, so every run reads the same files from the source tree.
const fs::path kCorpus =
    fs::path(VARNELLE_SOURCE_DATA_DIR).parent_path() / "fuzz/corpus/form_data_fuzz";

// A copy of some bytes whose last byte is followed by an inaccessible page.
class GuardedBytes {
  public:
    // Allocates enough whole pages for the data plus one more page, then makes that last page
    // inaccessible. The copy is placed so that its last byte is the final byte before the guard
    // page. For example, with 4096-byte pages and 5000 bytes, dataPages is 2, length_ is 3 pages,
    // and the copy starts at 8192 - 5000 = 3192. With no bytes, dataPages is 0 and the single page
    // is all guard.
    explicit GuardedBytes(const std::vector<std::uint8_t>& bytes) {
#ifdef _WIN32
        SYSTEM_INFO info{};
        ::GetSystemInfo(&info);
        const std::size_t page = info.dwPageSize;
        const std::size_t dataPages = (bytes.size() + page - 1) / page;
        length_ = (dataPages + 1) * page;
        void* map = ::VirtualAlloc(nullptr, length_, MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE);
        if (map == nullptr) throw std::runtime_error("VirtualAlloc failed");
        base_ = static_cast<std::uint8_t*>(map);
        DWORD old = 0;
        ::VirtualProtect(base_ + dataPages * page, page, PAGE_NOACCESS, &old);
#else
        const auto page = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
        const std::size_t dataPages = (bytes.size() + page - 1) / page;
        length_ = (dataPages + 1) * page;
        void* map =
            mmap(nullptr, length_, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (map == MAP_FAILED) throw std::runtime_error("mmap failed");
        base_ = static_cast<std::uint8_t*>(map);
        mprotect(base_ + dataPages * page, page, PROT_NONE);
#endif
        // Aligning the copy to the end of the data pages means a read of even one byte past the
        // input touches the guard page and faults.
        std::uint8_t* at = base_ + dataPages * page - bytes.size();
        std::copy(bytes.begin(), bytes.end(), at);
        // view_ points into the mapping, so it is valid only while this object lives.
        view_ = {at, bytes.size()};
    }
#ifdef _WIN32
    ~GuardedBytes() {
        ::VirtualFree(base_, 0, MEM_RELEASE);
    }
#else
    // munmap with length_ releases the data pages and the guard page together.
    ~GuardedBytes() { munmap(base_, length_); }
#endif
    // A copy would release the same mapping twice, so copying is disabled.
    GuardedBytes(const GuardedBytes&) = delete;
    GuardedBytes& operator=(const GuardedBytes&) = delete;
    [[nodiscard]] std::span<const std::uint8_t> view() const { return view_; }

  private:
    std::uint8_t* base_ = nullptr;
    std::size_t length_ = 0;
    std::span<const std::uint8_t> view_;
};

// Each corpus file is copied into guarded memory and passed to the fuzz harness, which must return
// an empty string for it. The count check stops a missing or empty corpus from passing with
// nothing replayed.
TEST(FormDataFuzzCorpus, EveryKeptCrashInputReadsCleanly) {
    ASSERT_TRUE(fs::is_directory(kCorpus)) << kCorpus;
    std::size_t replayed = 0;
    for (const auto& entry : fs::directory_iterator(kCorpus)) {
        std::ifstream in(entry.path(), std::ios::binary);
        const std::vector<std::uint8_t> bytes{std::istreambuf_iterator<char>(in), {}};
        // guarded lives until the end of the loop body, so its view stays valid through the
        // harness call.
        const GuardedBytes guarded(bytes);
        EXPECT_EQ(varnelle::fuzz::readFormDataInput(guarded.view()), "") << entry.path();
        ++replayed;
    }
    EXPECT_GT(replayed, 0u);
}

}  // namespace
