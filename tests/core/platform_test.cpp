// The system layer under the engine, on whichever system the tests run: files, locks,
// processes, paths with Chinese names, and the code-page conversions' refusals.
#include "platform/platform.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "io/file_ops.hpp"
#include "io/staged_file.hpp"
#include "temp_dir.hpp"
#include "text/code_page.hpp"

using namespace varnelle;
namespace fs = std::filesystem;

namespace {

// Views the string's characters as raw bytes without copying, so the span is only valid while the
// string it came from lives; the write helpers below take byte spans.
std::span<const std::uint8_t> bytesOf(std::string_view s) {
    return {reinterpret_cast<const std::uint8_t*>(s.data()), s.size()};
}

// "汉化 工作/程序 一.exe": a project folder with Chinese and a space in its name.
const std::string kChineseFolder = "\xE6\xB1\x89\xE5\x8C\x96 \xE5\xB7\xA5\xE4\xBD\x9C";
// Both names are spelled as UTF-8 escapes, so their bytes do not depend on how the compiler reads
// the source file's own characters.
const std::string kChineseFile = "\xE7\xA8\x8B\xE5\xBA\x8F \xE4\xB8\x80.exe";

}  // namespace

TEST(Platform, FilesAreCreatedOnceReadWrittenAndReplacedWhole) {
    test::TempDir dir;
    const fs::path folder = dir.path() / platform::pathFromUtf8(kChineseFolder);
    fs::create_directories(folder);
    const fs::path file = folder / platform::pathFromUtf8(kChineseFile);

    // Opening for Read must not create the file: a missing file fails with NotFound and still
    // carries a non-empty message.
    auto missing = platform::open(file, platform::OpenMode::Read);
    ASSERT_FALSE(missing);
    EXPECT_EQ(missing.error().kind, platform::SystemError::Kind::NotFound);
    EXPECT_FALSE(missing.error().text.empty());

    auto created = platform::open(file, platform::OpenMode::CreateNew);
    ASSERT_TRUE(created) << created.error().text;
    // The write at offset 4 comes first, into an empty file, and then the one at 0, so positioned
    // writes must fill the gap: the size is the furthest byte written, 4 + 4 = 8, and the read
    // gives "headtail".
    ASSERT_EQ(platform::writeAt(*created, 4, bytesOf("tail")).value_or(0), 4u);
    ASSERT_EQ(platform::writeAt(*created, 0, bytesOf("head")).value_or(0), 4u);
    EXPECT_EQ(platform::size(*created).value_or(0), 8u);
    EXPECT_TRUE(platform::flush(*created));
    std::array<std::uint8_t, 8> back{};
    EXPECT_EQ(platform::readAt(*created, 0, back).value_or(0), 8u);
    EXPECT_EQ(std::string(back.begin(), back.end()), "headtail");
    // value_or(1) makes a failed read fail the check as well; a read exactly at the end must
    // succeed and return zero bytes.
    EXPECT_EQ(platform::readAt(*created, 8, back).value_or(1), 0u);  // at the end
    EXPECT_TRUE(platform::isRegularFile(*created).value_or(false));
    // close reports its own result, and every later step reaches the file by path only.
    ASSERT_TRUE(created->close());

    // CreateNew refuses a file that already exists instead of truncating it, and reports the
    // refusal as Exists.
    auto again = platform::open(file, platform::OpenMode::CreateNew);
    ASSERT_FALSE(again);
    EXPECT_EQ(again.error().kind, platform::SystemError::Kind::Exists);

    // The whole-file helpers reach the file by its Chinese name, and the name reads back as UTF-8.
    const fs::path other = folder / platform::pathFromUtf8("\xE6\x96\xB0.bin");  // 新.bin
    ASSERT_TRUE(writeFileAtomic(other, bytesOf("new content")));
    // replace moves other over file, so afterwards the source name is gone and the target holds
    // the new bytes.
    ASSERT_TRUE(platform::replace(other, file));
    EXPECT_FALSE(fs::exists(other));
    EXPECT_EQ(test::readFile(file), "new content");
    // The copy recreates other, so the folder ends with exactly two names; they are sorted before
    // comparing because directory order is unspecified.
    ASSERT_TRUE(copyFileAtomic(file, other));
    EXPECT_EQ(readFileImage(other).value().size(), 11u);
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(folder))
        names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"\xE6\x96\xB0.bin", kChineseFile}));
    // The folder's name also reads back as the same UTF-8 bytes it was made from.
    EXPECT_EQ(file.parent_path().filename().string(), kChineseFolder);
}

TEST(Platform, PathsLongerThanTheClassicLimitWork) {
    test::TempDir dir;
    fs::path folder = dir.path();
    // Six levels of 50 characters each add over 300 characters to the path, past the classic
    // 260-character limit of Windows paths.
    for (int i = 0; i < 6; ++i) folder /= std::string(50, static_cast<char>('a' + i));
    std::error_code ec;
    fs::create_directories(folder, ec);
    // A system whose library cannot make such a folder skips the test rather than failing it.
    if (ec) GTEST_SKIP() << "this system's library cannot make the folder: " << ec.message();
    const fs::path file = folder / "long.bin";
    // Guards that the path is really long, so a pass below means the helpers handled it.
    ASSERT_GT(file.native().size(), 300u);
    ASSERT_TRUE(writeFileAtomic(file, bytesOf("far away"))) << file.string();
    EXPECT_EQ(readFileImage(file).value().size(), 8u);
}

TEST(Platform, AFileLockIsExclusiveUntilItsHolderCloses) {
    test::TempDir dir;
    const fs::path file = dir.path() / "A.exe.lock";
    // Two separate handles on one file, both opened in Lock mode; the lock is held per handle, so
    // the second one is refused while the first holds it.
    auto first = platform::open(file, platform::OpenMode::Lock);
    auto second = platform::open(file, platform::OpenMode::Lock);
    ASSERT_TRUE(first && second);
    EXPECT_TRUE(platform::tryLock(*first).value_or(false));
    // value_or(true) turns an error into a failure, so only a clean "not acquired" passes.
    EXPECT_FALSE(platform::tryLock(*second).value_or(true));
    ASSERT_TRUE(first->close());
    // Closing the holder's handle releases the lock for the other handle.
    EXPECT_TRUE(platform::tryLock(*second).value_or(false));
}

TEST(Platform, ProcessesAreToldAliveOrGone) {
    EXPECT_TRUE(platform::processRuns(platform::currentProcessId()));
    // Both a very large id and id 0 must read as not running rather than fail.
    EXPECT_FALSE(platform::processRuns(99999999));
    EXPECT_FALSE(platform::processRuns(0));
    const fs::path self = platform::executablePath();
    ASSERT_FALSE(self.empty());
    EXPECT_TRUE(fs::is_regular_file(self));
}

// Libraries that report only the system's error number (SQLite) get the same words as the
// platform's own failures: errno values on POSIX, GetLastError() codes on Windows.
TEST(Platform, SystemErrorNumbersReadAsTheSystemsOwnWords) {
#ifdef _WIN32
    const int notFound = 2;   // ERROR_FILE_NOT_FOUND
    const int otherCode = 3;  // ERROR_PATH_NOT_FOUND
#else
    const int notFound = ENOENT;
    const int otherCode = ENOTDIR;
    // This is the C library's usual wording for ENOENT; on Windows no exact wording is checked.
    EXPECT_EQ(platform::systemErrorText(notFound), "No such file or directory");
#endif
    test::TempDir dir;
    const auto missing = platform::open(dir.path() / "missing", platform::OpenMode::Read);
    ASSERT_FALSE(missing);
    EXPECT_EQ(missing.error().kind, platform::SystemError::Kind::NotFound);
    // A failed open carries the same text as asking for the system number directly, so both routes
    // give one wording.
    EXPECT_EQ(missing.error().text, platform::systemErrorText(notFound));

    // Each text, including the one for an arbitrary number, must be a single line with no trailing
    // period.
    for (const int code : {notFound, otherCode, 123456}) {
        const std::string text = platform::systemErrorText(code);
        ASSERT_FALSE(text.empty()) << code;
        EXPECT_EQ(text.find_first_of("\r\n"), std::string::npos) << text;
        EXPECT_NE(text.back(), '.') << text;
    }
    EXPECT_NE(platform::systemErrorText(notFound), platform::systemErrorText(otherCode));
    // For that arbitrary number the text must at least contain the number itself.
    EXPECT_NE(platform::systemErrorText(123456).find("123456"), std::string::npos);
}

TEST(Platform, ConversionsRefuseAtTheFirstBadCharacterAndNeverSubstitute) {
    struct Case {
        const char* what;
        TargetLanguageId language;
        std::u16string text;  // encoded
        bool encodes;
        std::size_t failedAt;  // UTF-16 unit
    };
    // failedAt counts UTF-16 units: the emoji is a surrogate pair right after the single unit of
    // 好, so it fails at 1; in "Grüße 中" the Chinese character comes after five letters and a
    // space, at 6.
    const std::vector<Case> cases = {
        {"GBK text", TargetLanguageId::SimplifiedChinese, u"确定 OK", true, 0},
        {"euro sign in 936", TargetLanguageId::SimplifiedChinese, u"\u20AC", true, 0},
        {"emoji after text", TargetLanguageId::SimplifiedChinese, u"好\U0001F600", false, 1},
        {"lone surrogate", TargetLanguageId::SimplifiedChinese, u"a\xD800z", false, 1},
        {"Big5 lacks a simplified character", TargetLanguageId::TraditionalChinese, u"確定门",
         false, 2},
        {"1252 has no Chinese", TargetLanguageId::German, u"Grüße 中", false, 6},
        {"a best-fit candidate is refused", TargetLanguageId::German, u"\u0100", false, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const TargetLanguage& language = targetLanguage(c.language);
        std::string bytes;
        const auto enc = platform::encode(language, c.text, bytes);
        // Every language here must have a conversion available, so ok alone says whether the text
        // encoded.
        ASSERT_TRUE(enc.available);
        EXPECT_EQ(enc.ok, c.encodes);
        if (!c.encodes) {
            EXPECT_EQ(enc.failedAt, c.failedAt);
            continue;
        }
        // Text that encodes must decode back to exactly the same UTF-16, which shows nothing was
        // replaced on the way.
        std::u16string back;
        ASSERT_TRUE(platform::decode(language, bytes, back).ok);
        EXPECT_EQ(back, c.text);
    }

    struct Bad {
        const char* what;
        std::string bytes;
        std::size_t failedAt;  // byte
    };
    // failedAt here is a byte offset: the bytes before the bad lead byte decode, and the failure
    // is reported at the lead byte itself, not at the byte after it.
    const std::vector<Bad> bad = {
        {"lead byte at the end", "ab\xB0", 2},
        {"lead byte followed by a control", "\xC8\xB7\xB0\x0A", 2},
        {"0xFF is no GBK byte", "\xFF", 0},
    };
    for (const auto& b : bad) {
        SCOPED_TRACE(b.what);
        std::u16string out;
        const auto dec =
            platform::decode(targetLanguage(TargetLanguageId::SimplifiedChinese), b.bytes, out);
        EXPECT_FALSE(dec.ok);
        EXPECT_EQ(dec.failedAt, b.failedAt);
    }
}
