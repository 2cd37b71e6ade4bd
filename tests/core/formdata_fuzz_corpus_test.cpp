// Replays every input the form-data fuzzer once crashed on, through the harness's own
// work. Each input ends right before a page that may not be read, so an over-read fails
// here even without the sanitizers.
#include <gtest/gtest.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

#include "../../fuzz/form_data_fuzz.hpp"

namespace fs = std::filesystem;

namespace {

const fs::path kCorpus = fs::path(__FILE__).parent_path() / "../../fuzz/corpus/form_data_fuzz";

// A copy of some bytes whose last byte is followed by an inaccessible page.
class GuardedBytes {
  public:
    explicit GuardedBytes(const std::vector<std::uint8_t>& bytes) {
        const auto page = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
        const std::size_t dataPages = (bytes.size() + page - 1) / page;
        length_ = (dataPages + 1) * page;
        void* map =
            mmap(nullptr, length_, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (map == MAP_FAILED) throw std::runtime_error("mmap failed");
        base_ = static_cast<std::uint8_t*>(map);
        mprotect(base_ + dataPages * page, page, PROT_NONE);
        std::uint8_t* at = base_ + dataPages * page - bytes.size();
        std::copy(bytes.begin(), bytes.end(), at);
        view_ = {at, bytes.size()};
    }
    ~GuardedBytes() { munmap(base_, length_); }
    GuardedBytes(const GuardedBytes&) = delete;
    GuardedBytes& operator=(const GuardedBytes&) = delete;
    [[nodiscard]] std::span<const std::uint8_t> view() const { return view_; }

  private:
    std::uint8_t* base_ = nullptr;
    std::size_t length_ = 0;
    std::span<const std::uint8_t> view_;
};

TEST(FormDataFuzzCorpus, EveryKeptCrashInputReadsCleanly) {
    ASSERT_TRUE(fs::is_directory(kCorpus)) << kCorpus;
    std::size_t replayed = 0;
    for (const auto& entry : fs::directory_iterator(kCorpus)) {
        std::ifstream in(entry.path(), std::ios::binary);
        const std::vector<std::uint8_t> bytes{std::istreambuf_iterator<char>(in), {}};
        const GuardedBytes guarded(bytes);
        EXPECT_EQ(varnelle::fuzz::readFormDataInput(guarded.view()), "") << entry.path();
        ++replayed;
    }
    EXPECT_GT(replayed, 0u);
}

}  // namespace
