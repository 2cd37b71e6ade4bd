/*
 * Runs the pseudo command on a program with forms, patches the result and then removes the pseudo
 * translations again. The row list from deepScan of the built bytes is the baseline: the patched
 * copy must keep the same number of rows and readable form data, and after the removal every
 * scanned row must have its original text as its translation and a status other than 伪翻译.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "cli/cli_support.hpp"
#include "core/deep_fixture.hpp"
#include "core/temp_dir.hpp"
#include "formdata/deep_scan.hpp"
#include "formdata/form_data.hpp"

namespace varnelle {
namespace {

namespace fs = std::filesystem;
using test::quote;
using test::runCli;

// The last line of a patch run names the patched copy.
std::string patchedCopy(std::string out) {
    while (!out.empty() && out.back() == '\n') out.pop_back();
    // For a single-line output rfind gives npos, and npos + 1 wraps to 0, so the whole string is
    // returned.
    return out.substr(out.rfind('\n') + 1);
}

TEST(PseudoCli, PatchWritesTheStandInsAndRemoveRestoresUntranslated) {
    test::TempDir dir;
    const fs::path target = dir.path() / "Deep.exe";
    const auto built = fixture::buildFormProgram(test::deepProgram());
    test::writeBytes(target, built.bytes);
    const auto scanned = deepScan(built.bytes).value().ascii;

    const auto pseudo = runCli("pseudo " + quote(target.string()));
    ASSERT_EQ(pseudo.exitCode, 0) << pseudo.err;
    EXPECT_NE(pseudo.out.find("伪翻译：ASCII"), std::string::npos) << pseudo.out;

    // The status is kept in the project: the next command sees it, and the patch writes the
    // grown texts, moving the forms as for real translations.
    const auto patch = runCli("patch " + quote(target.string()));
    ASSERT_EQ(patch.exitCode, 0) << patch.err;
    // The patched copy's path is read from the command's own output rather than built by the test.
    const std::string bytes = test::readFile(patchedCopy(patch.out));
    const std::vector<std::uint8_t> image(bytes.begin(), bytes.end());
    const auto data = formdata::readFormData(image);
    ASSERT_TRUE(data) << data.error().describe();
    // The grown captions must leave the form data with no problems reported.
    EXPECT_TRUE(data->problems.empty());
    const auto patched = deepScan(image).value().ascii;
    ASSERT_EQ(patched.size(), scanned.size());
    // Returns "(none)" when no row has this control and property.
    const auto textOf = [&](std::string_view control, std::string_view property) {
        for (const auto& r : patched)
            if (r.controlName == control && r.property == property) return r.original;
        return std::string("(none)");
    };
    EXPECT_EQ(textOf("frmMain", "Caption"), "[Main Window\xce\xb1]");  // 伪
    EXPECT_EQ(textOf("mnuFile", "Caption"), "[&File\xce\xb1]");

    // The removal works on the saved project; the scan that follows reads it back as JSON.
    const auto remove = runCli("pseudo --remove " + quote(target.string()));
    ASSERT_EQ(remove.exitCode, 0) << remove.err;
    const auto scan = runCli("scan --json " + quote(target.string()));
    ASSERT_EQ(scan.exitCode, 0) << scan.err;
    const auto j = nlohmann::json::parse(scan.out);
    ASSERT_EQ(j["ascii"].size(), scanned.size());
    for (const auto& row : j["ascii"]) {
        EXPECT_NE(row["Status"], "伪翻译");
        EXPECT_EQ(row["Translation"], row["Original"]);
    }
}

}  // namespace
}  // namespace varnelle
