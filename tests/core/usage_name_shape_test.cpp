/*
 * Tests classifyNameShape, which reads a constant's text and returns a verdict holding a use
 * (Identifier, Text or Unknown) and the label of the rule that decided it. Two tables pair each
 * text with the use and rule label it must get, and one test per table walks every case and checks
 * both fields. A third test checks that blank text gets Unknown and no rule at all. The labels are
 * compared as exact strings, so renaming a rule in the classifier means changing every case that
 * names it here.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "usage/name_shape.hpp"

using varnelle::usage::classifyNameShape;
using varnelle::usage::ConstantUse;

namespace {

// One expected verdict: the text handed to the classifier, the use it must get, and the exact rule
// label that must appear in the verdict.
struct ShapeCase {
    std::string text;
    ConstantUse use;
    // Compared byte for byte with the verdict's rule, so spacing and punctuation in the label
    // matter.
    std::string rule;
};

// Constants of three real programs, labelled from their sources.
const std::vector<ShapeCase> kRealConstants = {
    {"9368265E-85FE-11d1-8BE3-0000F8754DA1", ConstantUse::Identifier, "GUID"},
    {"{4495AD01-C993-11D1-A3E4-00A0C90AEA82}", ConstantUse::Identifier, "GUID"},
    {"ftp://", ConstantUse::Identifier, "网址"},
    {"fudd://", ConstantUse::Identifier, "网址"},
    {"<a href='", ConstantUse::Identifier, "标记语言"},
    {"</a>", ConstantUse::Identifier, "标记语言"},
    {"(^|\\W{1})(", ConstantUse::Identifier, "正则表达式"},
    {")(\\W{1}|$)", ConstantUse::Identifier, "正则表达式"},
    {"SOFTWARE\\Microsoft\\Shared Tools Location", ConstantUse::Identifier, "路径"},
    {"\\MSINFO32.EXE", ConstantUse::Identifier, "路径"},
    {"c:\\windows\\desktop\\", ConstantUse::Identifier, "路径"},
    {"\\\\.\\A:", ConstantUse::Identifier, "路径"},
    {"*.txt", ConstantUse::Identifier, "通配符"},
    {"*.htm*", ConstantUse::Identifier, "通配符"},
    {"0101", ConstantUse::Identifier, "数字或格式"},
    {"00 00 00", ConstantUse::Identifier, "数字或格式"},
    {"F0 FF FF", ConstantUse::Identifier, "数字或格式"},
    {"040904B0", ConstantUse::Identifier, "数字或格式"},
    {"#,##0.00", ConstantUse::Identifier, "数字或格式"},
    {"dd/mm/yyyy", ConstantUse::Identifier, "日期或时间格式"},
    {"PATH", ConstantUse::Identifier, "全大写名称"},
    {"MAX_STORED_PATHS", ConstantUse::Identifier, "全大写名称"},
    {"RETR ", ConstantUse::Identifier, "全大写名称"},
    {"TYPE I", ConstantUse::Identifier, "全大写名称"},
    {"notepad -p", ConstantUse::Identifier, "命令行选项"},
    {"\\flp.tmp", ConstantUse::Identifier, "路径"},
    {"AstroGrep.exe", ConstantUse::Identifier, "文件名"},
    {".tmp", ConstantUse::Identifier, "以点开头"},
    {".FormPos", ConstantUse::Identifier, "以点开头"},
    {"Scripting.FileSystemObject", ConstantUse::Identifier, "带点的名称"},
    {"_extentx", ConstantUse::Identifier, "下划线名称"},
    {"fudd:", ConstantUse::Identifier, "样式或标记的属性名"},
    {",Left,Top,Height,Width", ConstantUse::Identifier, "词中有符号"},
    {"frmFTP", ConstantUse::Identifier, "驼峰式名称"},
    // One plain word: a command word as often as a button's text.
    {"notepad", ConstantUse::Unknown, "单个词"},
    {"Connect", ConstantUse::Unknown, "单个词"},
    {"Cancel", ConstantUse::Unknown, "单个词"},
    {"IP: ", ConstantUse::Text, "标签"},
    {"Reserved: ", ConstantUse::Text, "标签"},
    {"Error editing file: ", ConstantUse::Text, "标签"},
    {"(None)", ConstantUse::Text, "括号中的词"},
    {"Select Image File", ConstantUse::Text, "多个单词"},
    {"Html Files (*.htm*)", ConstantUse::Text, "多个单词"},
    {"*.gif , *.g* , *.g*f", ConstantUse::Text, "多个单词"},
    {"% of ", ConstantUse::Text, "多个单词"},
    {"h --> ", ConstantUse::Text, "多个单词"},
    {"SendCommand <-", ConstantUse::Text, "多个单词"},
    // "\n" written into a message is a line break, not a folder.
    {"Error deleting following files:\\n", ConstantUse::Text, "多个单词"},
    {" hits", ConstantUse::Text, "带空格填充的词"},
    {"Editing ", ConstantUse::Text, "带空格填充的词"},
    {"SimpleFtp   ", ConstantUse::Text, "带空格填充的词"},
    {"Gr\xC3\xB6\xC3\x9F"
     "e",
     ConstantUse::Text, "含非 ASCII 字符"},
    // Letters of a script with blanks or sentence punctuation: a sentence, even around
    // an address, a smiley or a file name.
    {"我的 程序", ConstantUse::Text, "带标点的文字"},
    {"谢谢使用^_^！", ConstantUse::Text, "带标点的文字"},
    {"关于：http://www.example.com/", ConstantUse::Text, "带标点的文字"},
    {"打开 readme.txt 查看", ConstantUse::Text, "带标点的文字"},
    {"完成了吗?", ConstantUse::Text, "带标点的文字"},
    {"设置", ConstantUse::Text, "含非 ASCII 字符"},
    {"C:\\Program Files\\程序", ConstantUse::Identifier, "路径"},
    {"说明.txt", ConstantUse::Identifier, "文件名"},
};

// Pieces a program writes into markup or a command line, and the texts they resemble.
const std::vector<ShapeCase> kWrittenPieces = {
    {"font-weight: ", ConstantUse::Identifier, "样式或标记的属性名"},
    {"font-family:", ConstantUse::Identifier, "样式或标记的属性名"},
    {"color: ", ConstantUse::Identifier, "样式或标记的属性名"},
    {"href=\"", ConstantUse::Identifier, "样式或标记的属性名"},
    {"Name: ", ConstantUse::Text, "标签"},
    {" color: ", ConstantUse::Text, "标签"},
    {"if then else", ConstantUse::Unknown, "小写单词列表，可能是关键字"},
    {"and or not xor", ConstantUse::Unknown, "小写单词列表，可能是关键字"},
    {"Save the file", ConstantUse::Text, "多个单词"},
    {" of the file ", ConstantUse::Text, "多个单词"},
    {"bytes free", ConstantUse::Text, "多个单词"},
    {"open ", ConstantUse::Unknown, "小写词后跟空格，可能是命令"},
    {"open", ConstantUse::Unknown, "单个词"},
    {" of ", ConstantUse::Text, "带空格填充的词"},
    {"Open ", ConstantUse::Text, "带空格填充的词"},
    // Blanks and a bracket around a number the program writes in: a piece of a text.
    {"    (", ConstantUse::Text, "空格与标点，文字的一部分"},
    {" - ", ConstantUse::Text, "空格与标点，文字的一部分"},
    {"(", ConstantUse::Identifier, "词中有符号"},
    {"____", ConstantUse::Identifier, "下划线名称"},
};

}  // namespace

// Use and rule are checked separately, because cases can share a use yet differ in rule: "open "
// and "open" both expect Unknown but name different rules, which only the second check tells
// apart. The quoted text is streamed on failure so the failing row can be found; quotes make
// leading and trailing blanks visible, as in " of ".
TEST(UsageNameShape, WrittenPiecesFollowTheirRule) {
    for (const ShapeCase& c : kWrittenPieces) {
        const auto verdict = classifyNameShape(c.text);
        EXPECT_EQ(verdict.use, c.use) << '"' << c.text << '"';
        EXPECT_EQ(verdict.rule, c.rule) << '"' << c.text << '"';
    }
}

// Each case is classified on its own, so the order of the table does not matter and adding a row
// cannot change another row's result.
TEST(UsageNameShape, RealConstantsFollowTheirRule) {
    for (const ShapeCase& c : kRealConstants) {
        const auto verdict = classifyNameShape(c.text);
        EXPECT_EQ(verdict.use, c.use) << '"' << c.text << '"';
        EXPECT_EQ(verdict.rule, c.rule) << '"' << c.text << '"';
    }
}

TEST(UsageNameShape, BlankTextHasNoVerdict) {
    // The loop variable is a std::string built from each literal, and "\r\n" shows that carriage
    // returns and line breaks count as blank, not only spaces.
    for (const std::string text : {"", "    ", "\r\n"}) {
        EXPECT_EQ(classifyNameShape(text).use, ConstantUse::Unknown) << '"' << text << '"';
        // An empty rule means no rule decided the verdict, as opposed to a rule that chose
        // Unknown, such as the single-word rule.
        EXPECT_TRUE(classifyNameShape(text).rule.empty());
    }
}
