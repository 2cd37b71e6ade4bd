#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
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

struct DeepTarget {
    test::TempDir dir;
    fs::path target = dir.path() / "Deep.exe";
    fs::path edits = dir.path() / "edits.tsv";
    fixture::BuiltFormProgram built = fixture::buildFormProgram(test::deepProgram());
    std::vector<AsciiEntry> rows;

    DeepTarget() {
        test::writeBytes(target, built.bytes);
        rows = deepScan(built.bytes).value().ascii;
    }
    std::string offsetOf(std::string_view control, std::string_view property) const {
        for (const auto& r : rows) {
            if (r.controlName == control && r.property == property) return std::to_string(r.offset);
        }
        throw std::logic_error("no such row");
    }
};

TEST(DeepCli, ScanDeepListsFormAndPropertyColumns) {
    DeepTarget t;
    const auto json = runCli("scan --deep --json " + quote(t.target.string()));
    ASSERT_EQ(json.exitCode, 0) << json.err;
    const auto j = nlohmann::json::parse(json.out);
    ASSERT_EQ(j["ascii"].size(), t.rows.size());
    EXPECT_EQ(j["ascii"][0]["Form"], "MDIForm1");
    EXPECT_EQ(j["ascii"][0]["Property"], "Caption");
    EXPECT_EQ(j["ascii"][0]["Block"], 3);
    EXPECT_EQ(j["font"][2]["OriginalSize"], "10.5pt");
    EXPECT_EQ(j["font"][2]["Control"], "Text1");
    EXPECT_EQ(j["font"][2]["Face"], "Arial");
    // Every text row says what the scan took it for, and why.
    for (const char* table : {"ascii", "unicode"}) {
        for (const auto& row : j[table]) {
            const std::string use = row.value("Usage", "");
            EXPECT_TRUE(use == "text" || use == "identifier" || use == "undecided") << row.dump();
            EXPECT_FALSE(row.value("UsageReason", "").empty()) << row.dump();
        }
    }
    EXPECT_EQ(j["ascii"][0]["Usage"], "text");

    const auto text = runCli("scan --deep " + quote(t.target.string()));
    ASSERT_EQ(text.exitCode, 0) << text.err;
    EXPECT_NE(text.out.find("标志  窗体"), std::string::npos);
    EXPECT_NE(text.out.find("属性"), std::string::npos);
    EXPECT_NE(text.out.find("修改字号  窗体"), std::string::npos);
    EXPECT_NE(text.out.find("控件     字体名称"), std::string::npos) << text.out;
    EXPECT_NE(text.out.find("mnuItem(1)"), std::string::npos);

    // The deep scan is the default; --pattern keeps the pattern tables and their columns.
    const auto byDefault = runCli("scan --json " + quote(t.target.string()));
    ASSERT_EQ(byDefault.exitCode, 0) << byDefault.err;
    EXPECT_EQ(nlohmann::json::parse(byDefault.out), j);
    const auto plain = runCli("scan --pattern --json " + quote(t.target.string()));
    ASSERT_EQ(plain.exitCode, 0) << plain.err;
    const auto p = nlohmann::json::parse(plain.out);
    for (const auto& row : p["ascii"]) EXPECT_FALSE(row.contains("Form"));
    // Pattern font rows carry the same face as the deep row of their descriptor, but no
    // form or control.
    ASSERT_FALSE(p["font"].empty());
    for (const auto& row : p["font"]) {
        EXPECT_FALSE(row.contains("Control"));
        const auto deepRow = std::find_if(j["font"].begin(), j["font"].end(), [&](const auto& d) {
            return d["Offset"] == row["Offset"];
        });
        ASSERT_NE(deepRow, j["font"].end()) << row.dump();
        EXPECT_EQ(row["Face"], (*deepRow)["Face"]);
        EXPECT_FALSE(row["Face"].get<std::string>().empty());
    }
    const auto plainText = runCli("scan --pattern " + quote(t.target.string()));
    ASSERT_EQ(plainText.exitCode, 0) << plainText.err;
    EXPECT_NE(plainText.out.find("修改字号  字体名称"), std::string::npos) << plainText.out;
}

TEST(DeepCli, PatchDeepRewritesAFormAndKeepsItsDataConsistent) {
    DeepTarget t;
    test::writeFile(t.edits,
                    "table\tOffset\tTranslation\tFlag\n"
                    "ascii\t" +
                        t.offsetOf("frmMain", "Caption") +
                        "\tMain Window XL\t\n"
                        "ascii\t" +
                        t.offsetOf("Text1", "Text") + "\tHe\t-3\n");
    const auto r =
        runCli("patch --deep " + quote(t.target.string()) + " --edits " + quote(t.edits.string()));
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_NE(r.out.find("替换完成！"), std::string::npos);
    // The last line names the patched copy.
    std::string out = r.out;
    while (!out.empty() && out.back() == '\n') out.pop_back();
    const std::string bytes = test::readFile(out.substr(out.rfind('\n') + 1));
    ASSERT_EQ(bytes.size(), t.built.bytes.size());
    const std::vector<std::uint8_t> image(bytes.begin(), bytes.end());
    const auto data = formdata::readFormData(image);
    ASSERT_TRUE(data) << data.error().describe();
    EXPECT_TRUE(data->problems.empty());
    for (const auto& f : data->forms) {
        for (const auto& rec : f.records)
            EXPECT_EQ(rec.declaredSize, rec.walkedSize) << rec.displayName();
    }
    const auto rows = deepScan(image).value().ascii;
    EXPECT_EQ(rows[2].original, "Main Window XL");
    EXPECT_EQ(rows[3].original, "He");
}

TEST(DeepCli, PatchDeepWithoutMovingRefusesBytesLentAcrossFormsAndNamesThem) {
    DeepTarget t;
    test::writeFile(t.edits,
                    "table\tOffset\tTranslation\tFlag\n"
                    "ascii\t" +
                        t.offsetOf("frmMain", "Caption") +
                        "\tMain Window XL\t\n"
                        "ascii\t" +
                        t.offsetOf("MDIForm1", "Caption") + "\tWork\t-3\n");
    const auto r = runCli("patch --deep --no-move " + quote(t.target.string()) + " --edits " +
                          quote(t.edits.string()));
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_NE(r.err.find("窗体 frmMain（块 1）：加字 3，减字 0"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("窗体 MDIForm1（块 3）：加字 0，减字 3"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("字串加字未配平，请检查!"), std::string::npos) << r.err;
    EXPECT_EQ(r.out.find("替换完成！"), std::string::npos);
}

// Growth alone: the grown forms are rebuilt and moved (frmMain, last in .data and larger
// than the slack behind it, into a new section of two 512-byte file blocks); the patched
// copy reads back.
TEST(DeepCli, PatchDeepMovesGrownFormsAndNoMoveRefusesThem) {
    DeepTarget t;
    test::writeFile(t.edits,
                    "table\tOffset\tTranslation\tFlag\n"
                    "ascii\t" +
                        t.offsetOf("frmMain", "Caption") +
                        "\tThe Main Window of the program\t\n"
                        "ascii\t" +
                        t.offsetOf("mnuWin", "Caption") +
                        "\t&Window!\t\n"
                        // Written in place first; the rebuilt form keeps it.
                        "ascii\t" +
                        t.offsetOf("Text1", "Text") + "\tHallo\t\n");
    const auto refused = runCli("patch --deep --no-move " + quote(t.target.string()) + " --edits " +
                                quote(t.edits.string()));
    EXPECT_EQ(refused.exitCode, 1);
    EXPECT_NE(refused.err.find("窗体 frmMain（块 1）：加字 19，减字 0"), std::string::npos)
        << refused.err;
    EXPECT_EQ(refused.out.find("替换完成！"), std::string::npos);

    const auto r =
        runCli("patch --deep " + quote(t.target.string()) + " --edits " + quote(t.edits.string()));
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_NE(r.out.find("窗体 frmMain（块 1）：移到新节 .vfrm"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("文件增大 1024 字节"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("替换完成！"), std::string::npos);
    std::string out = r.out;
    while (!out.empty() && out.back() == '\n') out.pop_back();
    const std::string bytes = test::readFile(out.substr(out.rfind('\n') + 1));
    EXPECT_EQ(bytes.size(), t.built.bytes.size() + 1024);
    const std::vector<std::uint8_t> image(bytes.begin(), bytes.end());
    const auto data = formdata::readFormData(image);
    ASSERT_TRUE(data) << data.error().describe();
    EXPECT_TRUE(data->problems.empty());
    std::map<std::string, std::string> texts;
    const auto rows = deepScan(image).value().ascii;
    for (const auto& row : rows) texts[row.controlName + "." + row.property] = row.original;
    std::map<std::string, std::string> want;
    for (const auto& row : t.rows) want[row.controlName + "." + row.property] = row.original;
    want["frmMain.Caption"] = "The Main Window of the program";
    want["mnuWin.Caption"] = "&Window!";
    want["Text1.Text"] = "Hallo";
    EXPECT_EQ(texts, want);

    // The scan reads the patched copy like any program.
    const fs::path copy = t.dir.path() / "Patched.exe";
    test::writeFile(copy, bytes);
    const auto scan = runCli("scan --json " + quote(copy.string()));
    ASSERT_EQ(scan.exitCode, 0) << scan.err;
    EXPECT_EQ(nlohmann::json::parse(scan.out)["ascii"].size(), t.rows.size());
}

TEST(DeepCli, TranslateDeepFillsFormTextsFromADictionary) {
    DeepTarget t;
    const fs::path dict = t.dir.path() / "menu.QXD";
    // "&File" and the form's own caption are found only by reading the form structure.
    test::writeFile(dict, "&file=\xCE\xC4\xBC\xFE(&F)\r\nMain Window=\xD6\xF7\xB4\xB0\xBF\xDA\r\n");
    const auto r = runCli("translate --deep --json --dict " + quote(dict.string()) + " " +
                          quote(t.target.string()));
    ASSERT_EQ(r.exitCode, 0) << r.err;
    const auto j = nlohmann::json::parse(r.out);
    std::map<std::string, std::string> byProperty;
    for (const auto& row : j["ascii"]) {
        byProperty[row["ControlName"].get<std::string>() + "." +
                   row["Property"].get<std::string>()] = row["Translation"].get<std::string>();
    }
    EXPECT_EQ(byProperty["mnuFile.Caption"], "文件(&F)");
    EXPECT_EQ(byProperty["frmMain.Caption"], "主窗口");
    EXPECT_EQ(byProperty["Text1.Text"], "Hello");  // not in the dictionary

    const auto plain = runCli("translate --pattern --json --dict " + quote(dict.string()) + " " +
                              quote(t.target.string()));
    ASSERT_EQ(plain.exitCode, 0) << plain.err;
    const auto plainRows = nlohmann::json::parse(plain.out);
    for (const auto& row : plainRows["ascii"]) EXPECT_FALSE(row.contains("Form"));
}

}  // namespace
}  // namespace varnelle
