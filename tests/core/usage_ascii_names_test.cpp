#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "usage/ascii_names.hpp"
#include "usage/row_usage.hpp"

using namespace varnelle;

namespace {

struct NameCase {
    std::string text;
    std::string control;
    bool name;
};

AsciiEntry row(const NameCase& c) {
    AsciiEntry r;
    r.original = r.translation = c.text;
    r.controlName = c.control;
    return r;
}

}  // namespace

TEST(AsciiNames, TellsNamesFromTexts) {
    const std::vector<NameCase> cases = {
        // Captions left at their control's default name, whatever the control is now called.
        {"Frame1", "Frame1", true},
        {"Check1", "Check1", true},
        {"Form1", "Form1", true},
        {"Label3", "lblStatus", true},
        {"picLogo2", "picLogo2", true},
        // Masks and numbers.
        {"*.txt", "Text1", true},
        {"*.*", "File1", true},
        {"*.bmp;*.jpg", "File1", true},
        {"0", "Text1", true},
        {"-1", "Text1", true},
        {"2.5", "Text1", true},
        // Texts a user reads, some of them close to the above.
        {"Label", "Label1", false},
        {"Frame 1", "Frame1", false},
        {"Step 1", "Label1", false},
        {"Labels3", "Label1", false},
        {"Text files (*.txt)", "Combo1", false},
        {"*", "Label1", false},
        {"1.", "Label1", false},
        {"Version 2.5", "Label1", false},
        {"OK", "OK", false},  // a control named like its text: no number, a word
        {"", "Label1", false},
    };
    for (const NameCase& c : cases)
        EXPECT_EQ(usage::formStringNameReason(row(c)).has_value(), c.name)
            << c.text << " / " << c.control;
}

// What the forms tell beyond the row: the names of the program's controls and the controls
// it never shows.
TEST(AsciiNames, ReasonsFromTheRowAndItsForms) {
    usage::FormNames forms;
    forms.names = {"frmMain", "mnuPopup", "OpenDialog", "Search", "lblPercent"};
    forms.hidden = {{"frmMain", "mnuQuick"}, {"frmMain", "mnuHidden"}};
    struct Case {
        std::string text;
        std::string control;
        std::string reason;  // empty: a text
    };
    const std::vector<Case> cases = {
        {"mnuPopup", "mnuPopup", "与所属控件的名称相同"},
        {"lblPercent", "lblPercent", "与所属控件的名称相同"},
        {"mnuItem", "mnuItem(2)", "与所属控件的名称相同"},
        {"Frame1", "fraMain", "控件的默认名称，程序运行时通常会另行设置"},
        {"OpenDialog", "Label1", "程序中控件或窗体的名称"},
        {"frmMain", "Label1", "程序中控件或窗体的名称"},
        {"QuickView", "mnuQuick", "运行时不显示的控件，标题是一个名称"},
        {"*.htm, *.html", "cboTypes", "文件通配符"},
        {"*.cpp, *.c, *.h", "cboTypes", "文件通配符"},
        {"*.jsp *.asp", "cboTypes", "文件通配符"},
        {"2.00.0049", "lblVersion", "版本号"},
        {"v1.2", "lblVersion", "版本号"},
        {"1.5", "Text1", "数字"},
        {"AstroGrep.exe", "txtEditor", "文件名"},
        // Texts: plain words equal to a name, a name-shaped text on a control that is shown,
        // a sentence with a file name, a plain word on a hidden control.
        {"Search", "mnuSearch", ""},
        {"Cancel", "Cancel", ""},
        {"QuickView", "lblTitle", ""},
        {"Popup", "mnuHidden", ""},
        {"Create Index.html", "mnuBonus", ""},
        {"Text files (*.txt, *.log)", "cboTypes", ""},
        {"Ver. 2", "lblVersion", ""},
        {"e.g.", "Label1", ""},
    };
    for (const Case& c : cases) {
        AsciiEntry r = row({c.text, c.control, false});
        r.form = "frmMain";
        const auto reason = usage::formStringNameReason(r, forms);
        EXPECT_EQ(reason.value_or(""), c.reason) << c.text << " / " << c.control;
    }
}

TEST(AsciiNames, MarksOnlyUntranslatedRows) {
    std::vector<AsciiEntry> rows = {row({"Form1", "Form1", true}), row({"0", "Text1", true}),
                                    row({"Cancel", "Command1", false})};
    rows[1].translation = "零";
    rows[1].status = RowStatus::Translated;
    usage::markAsciiNames(rows);
    EXPECT_EQ(rows[0].status, RowStatus::DoNotTranslate);
    EXPECT_EQ(rows[1].status, RowStatus::Translated);
    EXPECT_EQ(rows[2].status, RowStatus::Untranslated);
    // The verdict and its reason stay whatever the translator did with the row.
    const auto translated = usage::asciiRowUsage(rows[1], {});
    EXPECT_EQ(translated.use, usage::TextUse::Identifier);
    EXPECT_EQ(translated.reason, "数字");
    EXPECT_EQ(usage::asciiRowUsage(rows[2], {}).use, usage::TextUse::Text);
}
