/*
 * Tests checkWholeProject, which runs every project check over the tables in one call. CheckedForm
 * builds a small form program with six placed controls, deep-scans it into the ASCII table, and
 * translates chosen rows the way the editor would before calling the check with a one-term
 * glossary and the form image. The tests look findings up by kind and row, check that an
 * unbalanced form counts as an error only when forms keep their place, and that the fit and
 * glossary checks run only when their inputs are given.
 */
#include "workspace/project_checks.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "core/deep_fixture.hpp"
#include "core/layout_fixture.hpp"
#include "formdata/deep_scan.hpp"
#include "terminology/glossary.hpp"
#include "text/code_page.hpp"

namespace varnelle {
namespace {

// value() is taken without a check, so every text passed here must be convertible to the default
// code page.
std::string gbk(std::string_view utf8) {
    return CodePage::defaultOne().fromUtf8(utf8).value();
}

// A form whose rows can carry every kind of finding: a button too narrow for a long text, a
// caption with a placeholder, two labels of one original, a caption ending in a colon and one
// holding a glossary term.
struct CheckedForm {
    std::vector<std::uint8_t> image;
    ProjectTables tables;
    // The only glossary term maps "Open" to 打开; translating cmdOpen with a different word is what
    // raises the Terminology finding.
    TermIndex terms{Glossary{{{"Open", "打开", ""}}}};

    CheckedForm() {
        using test::placed;
        const auto built = fixture::buildFormProgram(test::placedForm({
            placed({"cmdOk", 4, 120, 120, 900, 375, "OK"}),
            placed({"lblFile", 1, 120, 600, 3000, 255, "File %s"}),
            placed({"lblName1", 1, 120, 900, 3000, 255, "Name"}),
            placed({"lblName2", 1, 120, 1200, 3000, 255, "Name"}),
            placed({"lblSize", 1, 120, 1500, 3000, 255, "Size:"}),
            placed({"cmdOpen", 4, 120, 1800, 3000, 375, "Open file"}),
        }));
        image = built.bytes;
        // Only the ASCII table is filled; its deep-scan rows carry the control names that row()
        // searches.
        tables.ascii.append(deepScan(image).value().ascii);
    }
    std::size_t row(std::string_view control) const {
        for (std::size_t i = 0; i < tables.ascii.count(); ++i)
            if (tables.ascii.at(i).controlName == control) return i;
        // Throws so that a misspelt control name fails the test instead of checking some other
        // row.
        throw std::logic_error("no row " + std::string(control));
    }
    void translate(std::string_view control, std::string_view utf8) {
        AsciiEntry& r = tables.ascii.at(row(control));
        r.translation = gbk(utf8);
        // currentLength is the translation's byte count, and a translation longer than its
        // original gets a grow flag by the difference: "OK" (2 bytes) becoming "确定!" (5 GBK bytes)
        // gets grow(3).
        r.currentLength = static_cast<std::uint32_t>(r.translation.size());
        r.status = RowStatus::Translated;
        if (r.translation.size() > r.original.size())
            r.flag = LengthFlag::grow(
                static_cast<std::uint32_t>(r.translation.size() - r.original.size()));
    }
    // formsMayMove defaults to true; with false, growth in a form's text that is not given back
    // elsewhere makes that form unbalanced.
    ProjectFindings check(bool formsMayMove = true) const {
        return checkWholeProject(
            tables, {.terms = &terms, .formsImage = image, .formsMayMove = formsMayMove});
    }
};

TEST(ProjectChecks, EveryKindOfFindingInOneCall) {
    using Kind = CheckFinding::Kind;
    using Severity = CheckFinding::Severity;
    struct Case {
        const char* what;
        std::function<void(CheckedForm&)> translate;
        const char* control;  // the row the finding concerns
        Kind kind;
        Severity severity;
    };
    const Case cases[] = {
        {"text check: a lost placeholder", [](CheckedForm& f) { f.translate("lblFile", "文件"); },
         "lblFile", Kind::Placeholders, Severity::Error},
        {"across rows: one original translated twice",
         [](CheckedForm& f) {
             f.translate("lblName1", "名称");
             f.translate("lblName2", "名字");
         },
         "lblName2", Kind::Inconsistent, Severity::Warning},
        {"punctuation width", [](CheckedForm& f) { f.translate("lblSize", "大小:"); }, "lblSize",
         Kind::PunctuationWidth, Severity::Warning},
        {"glossary term", [](CheckedForm& f) { f.translate("cmdOpen", "开启文件"); }, "cmdOpen",
         Kind::Terminology, Severity::Warning},
        {"fit in the control", [](CheckedForm& f) { f.translate("cmdOk", "确定并关闭窗口"); },
         "cmdOk", Kind::TextDoesNotFit, Severity::Warning},
    };
    for (const auto& c : cases) {
        CheckedForm form;
        // Untranslated rows raise nothing, so each finding below comes from the one translation
        // the case makes.
        EXPECT_TRUE(form.check().empty()) << "nothing translated yet";
        c.translate(form);
        const auto found = form.check();
        const std::size_t row = form.row(c.control);
        // Other findings may be present too; the case only needs one of its kind on the ASCII row
        // of its control.
        const auto it = std::ranges::find_if(found.findings, [&](const CheckFinding& f) {
            return f.kind == c.kind && f.table == TableKind::Ascii && f.row == row;
        });
        ASSERT_NE(it, found.findings.end()) << c.what;
        EXPECT_EQ(it->severity, c.severity) << c.what;
        EXPECT_TRUE(found.fitChecked) << c.what;
        ASSERT_TRUE(found.glossary) << c.what;
        EXPECT_EQ(found.glossary->terms, 1u) << c.what;
        // Every finding counts either as an error or as a warning, never both or neither.
        EXPECT_EQ(found.errors() + found.warnings(), found.findings.size()) << c.what;
    }
}

TEST(ProjectChecks, UnbalancedFormsAreErrorsOnlyWhereFormsKeepTheirPlace) {
    CheckedForm form;
    form.translate("cmdOk", "确定!");  // grows by 3 bytes, nothing given up
    const auto moving = form.check(true);
    EXPECT_TRUE(moving.unbalanced.empty());
    const auto fixed = form.check(false);
    ASSERT_EQ(fixed.unbalanced.size(), 1u);
    EXPECT_EQ(fixed.unbalanced[0].form, "frmPlaced");
    // The single unbalanced form adds exactly one error to what the moving check found.
    EXPECT_EQ(fixed.errors(), moving.errors() + 1);
}

TEST(ProjectChecks, FitAndTermsOnlyWhenTheirInputsAreGiven) {
    CheckedForm form;
    form.translate("cmdOk", "确定并关闭窗口");
    form.translate("cmdOpen", "开启文件");
    // Empty options give no glossary and no form image, so neither the fit nor the terminology
    // check can run.
    const auto bare = checkWholeProject(form.tables, {});
    EXPECT_FALSE(bare.fitChecked);
    EXPECT_FALSE(bare.glossary);
    for (const auto& f : bare.findings) {
        EXPECT_NE(f.kind, CheckFinding::Kind::TextDoesNotFit);
        EXPECT_NE(f.kind, CheckFinding::Kind::Terminology);
    }
    const TermIndex none;
    // An empty TermIndex counts as no glossary at all.
    EXPECT_FALSE(checkWholeProject(form.tables, {.terms = &none}).glossary);
}

}  // namespace
}  // namespace varnelle
