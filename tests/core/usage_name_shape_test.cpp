#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "usage/name_shape.hpp"

using varnelle::usage::classifyNameShape;
using varnelle::usage::ConstantUse;

namespace {

struct ShapeCase {
    std::string text;
    ConstantUse use;
    std::string rule;
};

// Constants of three real programs, labelled from their sources.
const std::vector<ShapeCase> kRealConstants = {
    {"9368265E-85FE-11d1-8BE3-0000F8754DA1", ConstantUse::Identifier, "GUID"},
    {"{4495AD01-C993-11D1-A3E4-00A0C90AEA82}", ConstantUse::Identifier, "GUID"},
    {"ftp://", ConstantUse::Identifier, "URL"},
    {"fudd://", ConstantUse::Identifier, "URL"},
    {"<a href='", ConstantUse::Identifier, "markup"},
    {"</a>", ConstantUse::Identifier, "markup"},
    {"(^|\\W{1})(", ConstantUse::Identifier, "regular expression"},
    {")(\\W{1}|$)", ConstantUse::Identifier, "regular expression"},
    {"SOFTWARE\\Microsoft\\Shared Tools Location", ConstantUse::Identifier, "path"},
    {"\\MSINFO32.EXE", ConstantUse::Identifier, "path"},
    {"c:\\windows\\desktop\\", ConstantUse::Identifier, "path"},
    {"\\\\.\\A:", ConstantUse::Identifier, "path"},
    {"*.txt", ConstantUse::Identifier, "wildcard"},
    {"*.htm*", ConstantUse::Identifier, "wildcard"},
    {"0101", ConstantUse::Identifier, "number or format"},
    {"00 00 00", ConstantUse::Identifier, "number or format"},
    {"F0 FF FF", ConstantUse::Identifier, "number or format"},
    {"040904B0", ConstantUse::Identifier, "number or format"},
    {"#,##0.00", ConstantUse::Identifier, "number or format"},
    {"dd/mm/yyyy", ConstantUse::Identifier, "date or time format"},
    {"PATH", ConstantUse::Identifier, "ALLCAPS name"},
    {"MAX_STORED_PATHS", ConstantUse::Identifier, "ALLCAPS name"},
    {"RETR ", ConstantUse::Identifier, "ALLCAPS name"},
    {"TYPE I", ConstantUse::Identifier, "ALLCAPS name"},
    {"notepad -p", ConstantUse::Identifier, "option syntax"},
    {"\\flp.tmp", ConstantUse::Identifier, "path"},
    {"AstroGrep.exe", ConstantUse::Identifier, "file name"},
    {".tmp", ConstantUse::Identifier, "leading dot"},
    {".FormPos", ConstantUse::Identifier, "leading dot"},
    {"Scripting.FileSystemObject", ConstantUse::Identifier, "dotted name"},
    {"_extentx", ConstantUse::Identifier, "under_score"},
    {"fudd:", ConstantUse::Identifier, "symbol in a word"},
    {",Left,Top,Height,Width", ConstantUse::Identifier, "symbol in a word"},
    {"frmFTP", ConstantUse::Identifier, "camelCase"},
    {"notepad", ConstantUse::Identifier, "single word"},
    {"Comments", ConstantUse::Identifier, "single word"},
    {"Font", ConstantUse::Identifier, "single word"},
    {"Rows", ConstantUse::Identifier, "single word"},
    {"Reserved: ", ConstantUse::Text, "label"},
    {"Error editing file: ", ConstantUse::Text, "label"},
    {"(None)", ConstantUse::Text, "word in parentheses"},
    {"Select Image File", ConstantUse::Text, "several words"},
    {"Html Files (*.htm*)", ConstantUse::Text, "several words"},
    {"*.gif , *.g* , *.g*f", ConstantUse::Text, "several words"},
    {"% of ", ConstantUse::Text, "several words"},
    {"h --> ", ConstantUse::Text, "several words"},
    {"SendCommand <-", ConstantUse::Text, "several words"},
    // "\n" written into a message is a line break, not a folder.
    {"Error deleting following files:\\n", ConstantUse::Text, "several words"},
    {" hits", ConstantUse::Text, "word with blank padding"},
    {"Editing ", ConstantUse::Text, "word with blank padding"},
    {"SimpleFtp   ", ConstantUse::Text, "word with blank padding"},
    {"Gr\xC3\xB6\xC3\x9F"
     "e",
     ConstantUse::Text, "non-ASCII characters"},
};

}  // namespace

TEST(UsageNameShape, RealConstantsFollowTheirRule) {
    for (const ShapeCase& c : kRealConstants) {
        const auto verdict = classifyNameShape(c.text);
        EXPECT_EQ(verdict.use, c.use) << '"' << c.text << '"';
        EXPECT_EQ(verdict.rule, c.rule) << '"' << c.text << '"';
    }
}

TEST(UsageNameShape, BlankTextHasNoVerdict) {
    for (const std::string text : {"", "    ", "\r\n"}) {
        EXPECT_EQ(classifyNameShape(text).use, ConstantUse::Unknown) << '"' << text << '"';
        EXPECT_TRUE(classifyNameShape(text).rule.empty());
    }
}
