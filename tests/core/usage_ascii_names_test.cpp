#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "usage/ascii_names.hpp"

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
        EXPECT_EQ(usage::asciiNameReason(row(c)).has_value(), c.name)
            << c.text << " / " << c.control;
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
}
