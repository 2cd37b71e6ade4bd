/*
 * Drives the command-line tool end to end over a generated program with one form of placed
 * controls. Each test builds that program with the layout fixture, writes it into a temporary
 * folder and runs commands through runCli, reading JSON from forms --json or text from stdout and
 * stderr. The forms listing is the view each step is checked against: patch, patch --fit-controls
 * and pseudo change the program's project, and the next listing shows the result. Order matters
 * within a test, because each command sees what the earlier ones left in the project folder.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <nlohmann/json.hpp>
#include <string>

#include "cli/cli_support.hpp"
#include "core/layout_fixture.hpp"
#include "core/temp_dir.hpp"
#include "formdata/deep_scan.hpp"

namespace varnelle {
namespace {

namespace fs = std::filesystem;
using test::quote;
using test::runCli;

TEST(FormsCli, ListsControlsWithGeometryTextsAndFitAndCheckWarns) {
    using fixture::byteValue;
    using test::placed;
    using test::prop;
    test::TempDir dir;
    const fs::path target = dir.path() / "Placed.exe";
    // After the name and a number come left, top, width and height, then the caption. The listing
    // reads left 120 back unchanged and gives pixels as these values divided by 15, so 120, 240,
    // 1500 and 255 become 8, 16, 100 and 17.
    const auto check = placed({"chkAll", 5, 120, 240, 1500, 255, "All"});
    // The last list holds child controls. chkAll is listed with fraOpts as its parent and comes
    // right after it, before cmdOk.
    const auto frame = placed({"fraOpts", 3, 240, 300, 2400, 900, "Options", {}, {check}});
    const auto ok = placed({"cmdOk", 4, 3000, 2985, 900, 345, "OK"});
    // This control has an empty caption and one extra property. The listing expects it last,
    // neither windowed nor visible, and with a null fit.
    const auto logo = placed({"imgLogo", 24, 60, 60, 480, 480, "", {prop(0x08, byteValue(0))}});
    const auto built = fixture::buildFormProgram(test::placedForm({frame, ok, logo}));
    test::writeBytes(target, built.bytes);

    const auto r = runCli("forms --json " + quote(target.string()));
    ASSERT_EQ(r.exitCode, 0) << r.err;
    const auto j = nlohmann::json::parse(r.out);
    ASSERT_EQ(j["forms"].size(), 1u);
    const auto& form = j["forms"][0];
    EXPECT_EQ(form["name"], "frmPlaced");
    EXPECT_EQ(form["clientWidth"], 4800);
    const auto& controls = form["controls"];
    // The controls come in the order frame, check box, cmdOk, logo: a child follows its parent
    // directly, so controls[1] is chkAll and controls[2] is cmdOk.
    ASSERT_EQ(controls.size(), 4u);
    const auto& chk = controls[1];
    EXPECT_EQ(chk["name"], "chkAll");
    EXPECT_EQ(chk["type"], "CheckBox");
    EXPECT_EQ(chk["parent"], "fraOpts");
    EXPECT_EQ(chk["left"], 120);
    EXPECT_EQ(chk["leftPx"], 8);
    EXPECT_EQ(chk["topPx"], 16);
    EXPECT_EQ(chk["widthPx"], 100);
    EXPECT_EQ(chk["heightPx"], 17);
    EXPECT_EQ(chk["windowed"], true);
    EXPECT_EQ(chk["texts"][0]["original"], "All");
    EXPECT_EQ(chk["texts"][0]["Usage"], "text");
    EXPECT_EQ(chk["texts"][0]["UsageReason"], "窗体或控件显示的文字");
    EXPECT_EQ(chk["fit"]["fits"], true);
    // A control placed directly on the form names the form as its parent.
    EXPECT_EQ(controls[0]["parent"], "frmPlaced");
    EXPECT_EQ(controls[3]["windowed"], false);
    EXPECT_EQ(controls[3]["visible"], false);
    EXPECT_TRUE(controls[3]["fit"].is_null());

    // A translation wider than its button: listed by forms, warned about by check.
    const auto rows = deepScan(built.bytes).value().ascii;
    const fs::path edits = dir.path() / "edits.tsv";
    test::writeFile(
        edits, "table\tOffset\tTranslation\tFlag\nascii\t" +
                   std::to_string(
                       test::rowOf(const_cast<std::vector<AsciiEntry>&>(rows), "cmdOk", "Caption")
                           .offset) +
                   "\t确定并关闭\t\n");
    // patch applies the edits file, and the next forms run lists the translation beside the
    // original.
    const auto patched =
        runCli("patch " + quote(target.string()) + " --edits " + quote(edits.string()));
    ASSERT_EQ(patched.exitCode, 0) << patched.err << patched.out;
    const auto again = nlohmann::json::parse(runCli("forms --json " + quote(target.string())).out);
    const auto& fit = again["forms"][0]["controls"][2]["fit"];
    EXPECT_EQ(again["forms"][0]["controls"][2]["texts"][0]["translation"], "确定并关闭");
    // The button has no font of its own: a Chinese system's dialog font, 宋体 9, draws it:
    // 5 characters of a 12 px em.
    EXPECT_EQ(fit["needPx"], 60);
    // The button is 6 px short, 60 needed against 54 available. That shortfall is what patch
    // --fit-controls adds to the same button in the next test.
    EXPECT_EQ(fit["havePx"], 54);
    EXPECT_EQ(fit["fits"], false);
    // check reports the control that cannot hold its translation and names the font and rule it
    // measured with.
    const auto checked = runCli("check " + quote(target.string()));
    EXPECT_NE(checked.out.find("cmdOk 放不下译文"), std::string::npos) << checked.out;
    EXPECT_NE(checked.out.find("宋体 9 磅，gbk-half-em"), std::string::npos) << checked.out;
}

TEST(FormsCli, ControlRowsAndFitControlsSetBoundsThatPatchWrites) {
    using test::placed;
    test::TempDir dir;
    const fs::path target = dir.path() / "Placed.exe";
    const auto ok = placed({"cmdOk", 4, 3000, 2985, 900, 345, "OK"});
    const auto no = placed({"cmdNo", 4, 120, 2985, 900, 345, "No"});
    const auto built = fixture::buildFormProgram(test::placedForm({ok, no}));
    test::writeBytes(target, built.bytes);
    const auto rows = deepScan(built.bytes).value().ascii;
    // Turns a control's Caption row into the decimal offset text that the edits file's ascii rows
    // need.
    const auto offsetOf = [&](std::string_view control) {
        return std::to_string(
            test::rowOf(const_cast<std::vector<AsciiEntry>&>(rows), control, "Caption").offset);
    };

    // A value the field cannot hold refuses the whole file.
    const fs::path edits = dir.path() / "edits.tsv";
    const std::string header = "table\tOffset\tTranslation\n";
    test::writeFile(edits, header + "ascii\t" + offsetOf("cmdOk") + "\t确定并关闭\n" +
                               "control\tfrmPlaced/cmdNo\tWidth\t40000\n");
    const auto refused =
        runCli("patch " + quote(target.string()) + " --edits " + quote(edits.string()));
    EXPECT_NE(refused.exitCode, 0);
    EXPECT_NE(refused.err.find("第 3 行"), std::string::npos) << refused.err;

    test::writeFile(edits, header + "ascii\t" + offsetOf("cmdOk") + "\t确定并关闭\n" +
                               "control\tfrmPlaced/cmdNo\tWidth\t1200\n");
    const auto patched =
        runCli("patch " + quote(target.string()) + " --edits " + quote(edits.string()));
    ASSERT_EQ(patched.exitCode, 0) << patched.err << patched.out;
    auto listed = nlohmann::json::parse(runCli("forms --json " + quote(target.string())).out);
    auto controls = listed["forms"][0]["controls"];
    // cmdNo shows the edited width and keeps its pre-edit width under original. cmdOk's bounds are
    // untouched, so it has no original, and its longer caption still does not fit.
    EXPECT_EQ(controls[1]["width"], 1200);
    EXPECT_EQ(controls[1]["original"]["width"], 900);
    EXPECT_EQ(controls[0]["fit"]["fits"], false);
    EXPECT_TRUE(controls[0]["original"].is_null());
    // The third field entry of cmdNo gives the offset of its width value in the patched copy read
    // below.
    const std::size_t widthAt = controls[1]["fields"][2]["offset"];
    const auto patchedCopy = [&] {
        // patch writes the patched program to this copy in the project folder.
        return test::readFile(dir.path() / "VB_Project" / "Placed.exe_ADD.exe");
    };
    // The width is two bytes, low byte first. Because << binds tighter than |, this reads low |
    // (high << 8), and 1200 = 0x4B0 reads back as 0xB0 | 0x04 << 8.
    EXPECT_EQ(static_cast<unsigned char>(patchedCopy()[widthAt]) |
                  static_cast<unsigned char>(patchedCopy()[widthAt + 1]) << 8,
              1200);

    // Fitting widens the button to the right just enough; the next run writes it.
    const auto fitted = runCli("patch --fit-controls " + quote(target.string()));
    ASSERT_EQ(fitted.exitCode, 0) << fitted.err << fitted.out;
    EXPECT_NE(fitted.out.find("加宽了 1 个控件"), std::string::npos) << fitted.out;
    listed = nlohmann::json::parse(runCli("forms --json " + quote(target.string())).out);
    controls = listed["forms"][0]["controls"];
    EXPECT_EQ(controls[0]["fit"]["fits"], true);
    EXPECT_EQ(controls[0]["left"], 3000);
    // needPx 60 against havePx 54 leaves the button 6 px short. At 15 per pixel the width grows by
    // 90 to 990 while left stays 3000, and cmdNo keeps its hand-set 1200.
    EXPECT_EQ(controls[0]["width"], 900 + 6 * 15);
    EXPECT_EQ(controls[1]["width"], 1200);
}

// Controls fitted to pseudo stand-ins keep that size once the stand-ins go: said at their
// removal and at every patch run after it, and dropped on request, leaving hand edits alone.
TEST(FormsCli, FitEditsMadeForStandInsAreNamedAndDroppedOnRequest) {
    using test::placed;
    test::TempDir dir;
    const fs::path target = dir.path() / "Placed.exe";
    const auto ok = placed({"cmdOk", 4, 120, 120, 900, 345, "Close all windows"});
    test::writeBytes(target, fixture::buildFormProgram(test::placedForm({ok})).bytes);
    const std::string t = quote(target.string());
    const fs::path edits = dir.path() / "edits.tsv";
    // This hand edit of Top has nothing to do with fitting. Dropping the fit edits later must
    // leave it in place.
    test::writeFile(edits, "table\tOffset\ncontrol\tfrmPlaced/cmdOk\tTop\t2000\n");
    ASSERT_EQ(runCli("patch " + t + " --edits " + quote(edits.string())).exitCode, 0);
    const auto button = [&] {
        return nlohmann::json::parse(runCli("forms --json " + t).out)["forms"][0]["controls"][0];
    };
    const std::string hint = "--drop-fit-edits";

    // pseudo fills in pseudo translations. The fit run that follows finds cmdOk's caption too wide
    // and widens the button.
    ASSERT_EQ(runCli("pseudo " + t).exitCode, 0);
    const auto fitted = runCli("patch --fit-controls " + t);
    ASSERT_EQ(fitted.exitCode, 0) << fitted.err;
    EXPECT_NE(fitted.out.find("加宽了 1 个控件"), std::string::npos) << fitted.out;
    EXPECT_EQ(fitted.err.find(hint), std::string::npos) << "the stand-ins are still there";
    const int widened = button()["width"];
    EXPECT_GT(widened, 900);

    // Removing them leaves the width fitted for them, and stderr points at --drop-fit-edits. Each
    // later plain patch run does the same.
    const auto removed = runCli("pseudo --remove " + t);
    ASSERT_EQ(removed.exitCode, 0) << removed.err;
    EXPECT_NE(removed.err.find(hint), std::string::npos) << removed.err;
    EXPECT_EQ(button()["width"], widened);
    const auto patched = runCli("patch " + t);
    ASSERT_EQ(patched.exitCode, 0) << patched.err;
    EXPECT_NE(patched.err.find(hint), std::string::npos) << patched.err;

    // With the flag, the fit edit goes and the width returns to 900 while the Top edit remains.
    // Afterwards patch no longer prints the hint.
    const auto dropped = runCli("pseudo --remove --drop-fit-edits " + t);
    ASSERT_EQ(dropped.exitCode, 0) << dropped.err;
    EXPECT_NE(dropped.out.find("控件修改：1 处"), std::string::npos) << dropped.out;
    EXPECT_EQ(dropped.err.find(hint), std::string::npos) << dropped.err;
    EXPECT_EQ(button()["width"], 900);
    EXPECT_EQ(button()["top"], 2000) << "the hand edit stays";
    EXPECT_EQ(runCli("patch " + t).err.find(hint), std::string::npos);
}

}  // namespace
}  // namespace varnelle
