/*
 * Runs the scan command against the generated sample program and on inputs it must refuse. A
 * successful scan prints the ASCII, Unicode and font tables as text or JSON and leaves a working
 * copy equal to the target in VB_Project. Refusals, whether a missing path, a folder or a file
 * over the size limit, must exit non-zero and, where checked, create no project folder. A target
 * that has changed since its first scan is refused until --renew replaces the working copy and
 * keeps the old one aside.
 */
#include <gtest/gtest.h>
#ifndef _WIN32
#include <unistd.h>
#endif

#include <nlohmann/json.hpp>

#include "cli/cli_support.hpp"
#include "core/temp_dir.hpp"
#include "target_builder.hpp"

using namespace varnelle;
using test::quote;
using test::runCli;

TEST(ScanCli, ScansTheSampleIntoJsonAndPreparesTheProject) {
    test::TempDir dir;
    const auto target = dir.path() / "Demo.exe";
    test::writeBytes(target, fixture::buildSampleProgram());

    const auto r = runCli("scan --json " + quote(target.string()));
    ASSERT_EQ(r.exitCode, 0) << r.err;
    const auto j = nlohmann::json::parse(r.out);
    // Row counts and the row indexes below follow the order in which the sample program is built.
    ASSERT_EQ(j["ascii"].size(), 15u);
    ASSERT_EQ(j["unicode"].size(), 6u);
    ASSERT_EQ(j["font"].size(), 4u);

    const auto& cancel = j["ascii"][7];
    EXPECT_EQ(cancel["Original"], "Cancel");
    EXPECT_EQ(cancel["ControlName"], "Command2");
    EXPECT_EQ(cancel["Block"], 1);
    EXPECT_EQ(cancel["OriginalLength"], 6);
    EXPECT_EQ(cancel["Flag"], "*");
    EXPECT_EQ(cancel["Fill"], "00");
    EXPECT_TRUE(cancel["Offset"].is_number());
    EXPECT_EQ(j["ascii"][4]["Original"], "First line\r\nSecond line");
    EXPECT_EQ(j["ascii"][5]["OriginalLength"], 266);
    EXPECT_EQ(j["unicode"][0]["PrefixLength"], "*");
    EXPECT_EQ(j["font"][2]["OriginalStyle"], "斜体(02)");
    EXPECT_EQ(j["font"][2]["OriginalSize"], 13);
    EXPECT_EQ(j["font"][2]["NewSize"], 9);

    // Scanning alone copies the target unchanged into the project folder.
    EXPECT_EQ(test::readFile(dir.path() / "VB_Project" / "Demo.exe"), test::readFile(target));
}

TEST(ScanCli, TextTablesShowTheHeaders) {
    test::TempDir dir;
    const auto target = dir.path() / "Demo.exe";
    test::writeBytes(target, fixture::buildSampleProgram());
    const auto r = runCli("scan " + quote(target.string()));
    ASSERT_EQ(r.exitCode, 0) << r.err;
    for (const char* header :
         {"偏移量", "原文字串", "控件名", "标志", "修改长度", "调整字号", "E&xit", "斜体(02)"}) {
        EXPECT_NE(r.out.find(header), std::string::npos) << header;
    }
}

TEST(ScanCli, MissingOrUnreadableTargetFailsClearly) {
    test::TempDir dir;
    const auto missing = runCli("scan " + quote((dir.path() / "nope.exe").string()));
    EXPECT_NE(missing.exitCode, 0);
    EXPECT_NE(missing.err.find("找不到要提取的文件"), std::string::npos) << missing.err;
    // A missing target leaves no project folder behind.
    EXPECT_FALSE(std::filesystem::exists(dir.path() / "VB_Project"));

    const auto folder = runCli("scan " + quote(dir.path().string()));
    EXPECT_NE(folder.exitCode, 0);
    EXPECT_FALSE(folder.err.empty());
}

TEST(ScanCli, RefusalsExitNonZeroBeforeAnythingIsCopied) {
    test::TempDir dir;
    const auto huge = dir.path() / "Huge.exe";
    test::writeFile(huge, "");
#ifdef _WIN32
    // (2 << 30) + 1 is 2 GiB plus one byte; the file is only resized, so no data has to be
    // written.
    std::filesystem::resize_file(huge, (std::uint64_t{2} << 30) + 1);
#else
    ASSERT_EQ(::truncate(huge.c_str(), static_cast<off_t>((std::uint64_t{2} << 30) + 1)), 0);
#endif
    const auto tooLarge = runCli("scan " + quote(huge.string()));
    EXPECT_NE(tooLarge.exitCode, 0);
    EXPECT_NE(tooLarge.err.find("文件太大"), std::string::npos) << tooLarge.err;
    // The size is refused before the project folder is made.
    EXPECT_FALSE(std::filesystem::exists(dir.path() / "VB_Project"));
}

TEST(ScanCli, ANewBuildOfTheTargetIsRefusedUntilTheWorkingCopyIsRenewed) {
    test::TempDir dir;
    const auto target = dir.path() / "Demo.exe";
    auto bytes = fixture::buildSampleProgram();
    test::writeBytes(target, bytes);
    ASSERT_EQ(runCli("scan " + quote(target.string())).exitCode, 0);
    const auto working = dir.path() / "VB_Project" / "Demo.exe";
    // The trailing text marks the working copy so the renewed run can be shown to keep it.
    test::writeFile(working, test::readFile(working) + "earlier work");

    // One more byte is enough for the target to differ from the build the project was made from.
    bytes.push_back(0);  // version 2
    test::writeBytes(target, bytes);
    const auto refused = runCli("scan " + quote(target.string()));
    EXPECT_NE(refused.exitCode, 0);
    EXPECT_NE(refused.err.find("--renew"), std::string::npos) << refused.err;

    const auto renewed = runCli("scan --renew " + quote(target.string()));
    ASSERT_EQ(renewed.exitCode, 0) << renewed.err;
    // With --renew the working copy becomes the new target's bytes.
    EXPECT_EQ(test::readFile(working), test::readFile(target));
    int kept = 0;
    for (const auto& e : std::filesystem::directory_iterator(dir.path() / "VB_Project")) {
        // Exactly one .old file keeps the earlier working copy, found by its trailing text.
        if (e.path().extension() == ".old" && test::readFile(e.path()).ends_with("earlier work"))
            ++kept;
    }
    EXPECT_EQ(kept, 1);
}
