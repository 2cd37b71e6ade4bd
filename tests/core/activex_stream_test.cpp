#include "formdata/activex_stream.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "core/activex_fixture.hpp"
#include "formdata/deep_scan.hpp"
#include "formdata/form_data.hpp"
#include "patch/adjust_font_pass.hpp"
#include "scan/scan_run.hpp"
#include "temp_dir.hpp"

using namespace varnelle;
using fixture::ListViewVersion;

namespace {

std::uint32_t u32At(const std::vector<std::uint8_t>& b, std::size_t at) {
    return b[at] | b[at + 1] << 8 | b[at + 2] << 16 | static_cast<std::uint32_t>(b[at + 3]) << 24;
}

const formdata::Form& onlyForm(const formdata::FormData& data) {
    if (data.forms.size() != 1 || !data.problems.empty())
        throw std::logic_error("the fixture's form was not read");
    return data.forms.front();
}

std::vector<const formdata::FormText*> streamTexts(const formdata::Form& form) {
    std::vector<const formdata::FormText*> out;
    for (const auto& t : form.texts) {
        if (t.stream) out.push_back(&t);
    }
    return out;
}

class Messages final : public ScanObserver {
  public:
    std::vector<std::string> messages;
    std::size_t ascii = 0;
    void status(std::string_view) override {}
    void message(std::string_view t) override { messages.emplace_back(t); }
    void asciiRows(std::vector<AsciiEntry>&& r) override { ascii += r.size(); }
    void clearUnicode() override {}
    void unicodeRows(std::vector<UnicodeEntry>&&) override {}
    void fontRows(std::vector<FontEntry>&&) override {}
};

}  // namespace

TEST(ActiveXStream, ReadsColumnHeadersAndFontsWithEveryLengthThatCoversThem) {
    const auto font = fixture::fontValue(0, 0, 400, 120000, "MS Sans Serif");
    struct Case {
        const char* what;
        const char* progId;
        std::vector<std::uint8_t> stream;
        std::vector<std::string> headers;
        std::size_t bufferBeforeLength;  // n1 lies this many bytes before n2
        const char* face;                // nullptr: no font
    };
    const std::vector<Case> cases = {
        {"version 6 with a font",
         test::kListView6,
         fixture::listViewStream(
             test::listView(ListViewVersion::V6, {"File Name", "Size", "Permissions"}, font)),
         {"File Name", "Size", "Permissions"},
         16,
         "MS Sans Serif"},
        {"version 6 without a font",
         test::kListView6,
         fixture::listViewStream(test::listView(ListViewVersion::V6, {"Name"})),
         {"Name"},
         16,
         nullptr},
        {"version 5 with a font",
         test::kListView5,
         fixture::listViewStream(
             test::listView(ListViewVersion::V5, {"Progress", "Percents", "URL"}, font)),
         {"Progress", "Percents", "URL"},
         12,
         "MS Sans Serif"},
        {"version 5 without a font",
         test::kListView5,
         fixture::listViewStream(test::listView(ListViewVersion::V5, {"Bytes", "URL"})),
         {"Bytes", "URL"},
         12,
         nullptr},
        {"a ListView without columns",
         test::kListView6,
         fixture::listViewStream(test::listView(ListViewVersion::V6, {})),
         {},
         16,
         nullptr},
        {"a RichTextBox with its font",
         test::kRichText,
         fixture::richTextStream(fixture::fontValue(134, 0x02, 700, 97500, "Courier New")),
         {},
         0,
         "Courier New"},
        {"a RichTextBox with TextRTF and no font",
         test::kRichText,
         fixture::richTextStream({}, "{\\rtf1 hello}"),
         {},
         0,
         nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const auto built =
            fixture::buildFormProgram(test::hostProgram(test::hosted("lv", c.progId, c.stream)));
        const auto& b = built.bytes;
        const auto data = formdata::readFormData(b);
        ASSERT_TRUE(data) << data.error().describe();
        const auto& form = onlyForm(*data);
        EXPECT_TRUE(form.skippedControls.empty());

        // The stream's u32 length lies right before the stream.
        const std::size_t streamAt =
            fixture::findText(b, std::string(c.stream.begin(), c.stream.begin() + 8));  // magic, 8
        ASSERT_NE(streamAt, std::string::npos);
        const formdata::StreamLength length{streamAt - 4,
                                            static_cast<std::uint32_t>(c.stream.size())};

        const auto texts = streamTexts(form);
        ASSERT_EQ(texts.size(), c.headers.size());
        for (std::size_t i = 0; i < texts.size(); ++i) {
            const auto& t = *texts[i];
            const auto& h = c.headers[i];
            EXPECT_EQ(t.kind, formdata::TextKind::StreamText);
            EXPECT_EQ(t.bytes, h);
            EXPECT_EQ(t.property, "ColumnHeader(" + std::to_string(i + 1) + ").Text");
            EXPECT_EQ(t.control, "lv");
            EXPECT_EQ(form.records[t.record].name, "lv");
            // Length, then the text and its NUL; the buffer size 16 (12) bytes before.
            EXPECT_EQ(u32At(b, t.lengthOffset), h.size() + 1);
            EXPECT_EQ(std::string(b.begin() + static_cast<std::ptrdiff_t>(t.lengthOffset) + 4,
                                  b.begin() + static_cast<std::ptrdiff_t>(t.lengthOffset) + 4 +
                                      static_cast<std::ptrdiff_t>(h.size() + 1)),
                      h + '\0');
            ASSERT_TRUE(t.bufferLengthOffset);
            EXPECT_EQ(*t.bufferLengthOffset, t.lengthOffset - c.bufferBeforeLength);
            EXPECT_EQ(t.bufferLength, h.size() + 1);
            EXPECT_EQ(u32At(b, *t.bufferLengthOffset), h.size() + 1);
            ASSERT_TRUE(t.stream);
            EXPECT_EQ(t.stream->offset, length.offset);
            EXPECT_EQ(t.stream->value, length.value);
        }

        const auto fonts = std::count_if(form.fonts.begin(), form.fonts.end(),
                                         [](const auto& f) { return f.stream.has_value(); });
        ASSERT_EQ(fonts, c.face ? 1 : 0);
        if (c.face) {
            const auto& f = *std::find_if(form.fonts.begin(), form.fonts.end(),
                                          [](const auto& f) { return f.stream.has_value(); });
            EXPECT_EQ(f.faceName, c.face);
            EXPECT_EQ(f.property, "Font");
            EXPECT_EQ(f.control, "lv");
            EXPECT_EQ(b[f.versionOffset], 1);
            EXPECT_EQ(f.stream->offset, length.offset);
            // The font sits after the class id in the stream.
            const auto id = fixture::stdFontClassId();
            EXPECT_TRUE(std::equal(id.begin(), id.end(),
                                   b.begin() + static_cast<std::ptrdiff_t>(f.versionOffset) - 16));
        }
        // The labels around the control are read as before.
        const auto label = std::find_if(form.texts.begin(), form.texts.end(),
                                        [](const auto& t) { return t.control == "lblEnd"; });
        ASSERT_NE(label, form.texts.end());
        EXPECT_EQ(label->bytes, "Ready");
    }
}

TEST(ActiveXStream, UnknownOrDamagedStreamsListNothingAndNameTheControl) {
    const auto font = fixture::fontValue(0, 0, 400, 120000, "MS Sans Serif");
    const auto good =
        fixture::listViewStream(test::listView(ListViewVersion::V6, {"File Name", "Size"}, font));
    const auto columnAt = [&](const std::vector<std::uint8_t>& s, const char* text) {
        return fixture::findText(s, text);
    };
    struct Case {
        const char* what;
        const char* progId;
        std::function<std::vector<std::uint8_t>()> stream;
        const char* says;
    };
    const std::vector<Case> cases = {
        {"a library whose layout is unknown", "MSComctlLib.ProgressBar", [&] { return good; },
         "MSComctlLib.ProgressBar"},
        {"a UserControl instance", "Project1.ucGauge",
         [] { return std::vector<std::uint8_t>{0x93, 0xB2, 0, 0, 4, 0, 0, 0}; },
         "Project1.ucGauge"},
        {"the magic changed", test::kListView6,
         [&] {
             auto s = good;
             s[0] ^= 0xFF;
             return s;
         },
         "数据流标记"},
        {"a version 5 stream under the version 6 name", test::kListView6,
         [] { return fixture::listViewStream(test::listView(ListViewVersion::V5, {"URL"})); },
         "控件类别标记"},
        {"the block size changed", test::kListView6,
         [&] {
             auto s = good;
             s[0x18] = 0x20;
             return s;
         },
         "属性块大小"},
        {"a byte after the last column", test::kListView6,
         [&] {
             auto s = good;
             s.push_back(0);
             return s;
         },
         "还剩 1 字节"},
        {"a column count beyond the stream", test::kListView6,
         [&] {
             auto s = good;
             s[columnAt(s, "File Name") - 0x22] = 3;
             return s;
         },
         "提前结束"},
        {"a header without its NUL", test::kListView6,
         [&] {
             auto s = good;
             s[columnAt(s, "Size") + 4] = 'x';
             return s;
         },
         "结束符"},
        {"a buffer smaller than the text", test::kListView6,
         [&] {
             auto s = good;
             s[columnAt(s, "Size") - 20] = 2;
             return s;
         },
         "缓冲区长度"},
        {"a key or tag of unknown layout", test::kListView6,
         [&] {
             auto s = good;
             s[columnAt(s, "Size") - 8] = 1;
             return s;
         },
         "键或标记"},
        {"a RichTextBox that announces a font it lacks", test::kRichText,
         [] {
             auto s = fixture::richTextStream(fixture::fontValue(0, 0, 400, 97500, "Arial"));
             s.resize(s.size() - 27);
             return s;
         },
         "没有字体数据"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const auto built =
            fixture::buildFormProgram(test::hostProgram(test::hosted("lv", c.progId, c.stream())));
        const auto data = formdata::readFormData(built.bytes);
        ASSERT_TRUE(data) << data.error().describe();
        const auto& form = onlyForm(*data);
        EXPECT_TRUE(streamTexts(form).empty());
        EXPECT_TRUE(std::none_of(form.fonts.begin(), form.fonts.end(),
                                 [](const auto& f) { return f.stream.has_value(); }));
        ASSERT_EQ(form.skippedControls.size(), 1u);
        const auto& skipped = form.skippedControls.front();
        EXPECT_EQ(skipped.control, "lv");
        EXPECT_EQ(skipped.progId, c.progId);
        EXPECT_NE(skipped.why.find(c.says), std::string::npos) << skipped.why;

        // The rest of the form is listed; the scan names the control.
        const auto scan = deepScan(*data);
        EXPECT_EQ(scan.ascii.size(), 3u);  // the caption and the two labels
        ASSERT_EQ(scan.skippedControls.size(), 1u);
        const auto message = skippedControlsMessage(scan.skippedControls);
        EXPECT_NE(message.find("frmMain"), std::string::npos) << message;
        EXPECT_NE(message.find("lv（" + std::string(c.progId)), std::string::npos) << message;
    }
    EXPECT_EQ(skippedControlsMessage({}), "");
}

TEST(ActiveXStream, DeepScanListsHeadersAndStreamFontsThatTheFontPassRewritesInPlace) {
    const auto stream =
        fixture::listViewStream(test::listView(ListViewVersion::V6, {"File Name", "Size"},
                                               fixture::fontValue(0, 0, 400, 120000, "Tahoma")));
    auto built =
        fixture::buildFormProgram(test::hostProgram(test::hosted("lv", test::kListView6, stream)));
    const auto scan = deepScan(built.bytes);
    ASSERT_TRUE(scan) << scan.error().describe();
    EXPECT_TRUE(scan->skippedControls.empty());

    std::vector<std::string> listed;
    for (const auto& r : scan->ascii)
        listed.push_back(r.controlName + "." + r.property + "=" + r.original);
    EXPECT_EQ(listed, (std::vector<std::string>{
                          "frmMain.Caption=Remote", "lblTop.Caption=Files on the server",
                          "lv.ColumnHeader(1).Text=File Name", "lv.ColumnHeader(2).Text=Size",
                          "lblEnd.Caption=Ready"}));
    const auto& header = scan->ascii[2];
    EXPECT_EQ(header.offset + 4, fixture::findText(built.bytes, "File Name"));
    EXPECT_EQ(header.originalLength, 9u);
    EXPECT_EQ(header.form, "frmMain");

    ASSERT_EQ(scan->fonts.size(), 1u);
    const auto& font = scan->fonts.front();
    EXPECT_EQ(font.control, "lv");
    EXPECT_EQ(font.offset + 10,
              fixture::findText(built.bytes, "Tahoma"));  // charset .. name length

    // The font pass sets the charset, style and size at the row's offset, inside the stream.
    auto row = font;
    row.changeStyle = true;
    row.newStyle = fontStyleFromByte(0x02);
    row.changeSize = true;
    row.newSize = 10;
    const auto adjusted = adjustFontPass(built.bytes, std::vector<FontEntry>{row}, {});
    ASSERT_TRUE(adjusted) << adjusted.error().describe();
    const auto after = formdata::readFormData(built.bytes);
    ASSERT_TRUE(after) << after.error().describe();
    const auto& f = onlyForm(*after).fonts.front();
    EXPECT_TRUE(onlyForm(*after).skippedControls.empty());
    EXPECT_EQ(f.charset, 134);
    EXPECT_EQ(f.flags, 0x02);
    // A Western face gets 宋体 in its field, the rest zeros: nothing behind it moves.
    EXPECT_EQ(f.faceName, std::string("\xCB\xCE\xCC\xE5\0\0", 6));
    EXPECT_EQ(streamTexts(onlyForm(*after)).size(), 2u);
}

TEST(ActiveXStream, RandomDamageInsideAStreamNeverReadsOutsideIt) {
    const auto font = fixture::fontValue(0, 0, 400, 120000, "MS Sans Serif");
    const std::vector<std::pair<const char*, std::vector<std::uint8_t>>> streams = {
        {test::kListView6, fixture::listViewStream(test::listView(
                               ListViewVersion::V6, {"File Name", "Size", "Permissions"}, font))},
        {test::kListView5,
         fixture::listViewStream(test::listView(ListViewVersion::V5, {"Progress", "URL"}, font))},
        {test::kRichText, fixture::richTextStream(font, "{\\rtf1 x}")},
    };
    std::mt19937 random(20261213);
    for (const auto& [progId, pristine] : streams) {
        SCOPED_TRACE(progId);
        for (int round = 0; round < 400; ++round) {
            auto stream = pristine;
            const int hits = 1 + static_cast<int>(random() % 4);
            for (int h = 0; h < hits; ++h) {
                const auto at = random() % stream.size();
                // Small values and lengths are the interesting ones; mix them with noise.
                stream[at] = random() % 2 ? static_cast<std::uint8_t>(random())
                                          : static_cast<std::uint8_t>(random() % 40);
            }
            if (random() % 8 == 0) stream.resize(random() % stream.size());
            const auto built =
                fixture::buildFormProgram(test::hostProgram(test::hosted("lv", progId, stream)));
            const auto data = formdata::readFormData(built.bytes);
            ASSERT_TRUE(data) << data.error().describe();
            const auto& form = onlyForm(*data);
            const std::size_t begin = fixture::findText(built.bytes, "Files on the server");
            const std::size_t end = fixture::findText(built.bytes, "Ready");
            for (const auto* t : streamTexts(form)) {
                EXPECT_GT(*t->bufferLengthOffset, begin);
                EXPECT_LT(t->lengthOffset + 4 + t->bytes.size(), end);
            }
            for (const auto& f : form.fonts) {
                EXPECT_GT(f.versionOffset, begin);
                EXPECT_LT(f.versionOffset + 11 + f.faceName.size(), end);
            }
            EXPECT_EQ(form.texts.back().bytes, "Ready");
        }
    }
}

TEST(ActiveXStream, TheDeepScanRunNamesTheControlsItCouldNotRead) {
    test::TempDir dir;
    const auto target = dir.path() / "Hosted.exe";
    auto program = test::hostProgram(
        test::hosted("lv", test::kListView6,
                     fixture::listViewStream(test::listView(ListViewVersion::V6, {"Name"}))));
    program.forms[0].controls.push_back(
        test::hosted("wsData", "MSWinsockLib.Winsock", std::vector<std::uint8_t>(12, 0)));
    test::writeBytes(target, fixture::buildFormProgram(program).bytes);
    Messages run;
    runScan(target, run, nullptr, {.deep = true});
    ASSERT_EQ(run.messages.size(), 1u);
    EXPECT_TRUE(run.messages[0].starts_with("以下控件自带的数据格式未能识别")) << run.messages[0];
    EXPECT_NE(run.messages[0].find("窗体 frmMain 的控件 wsData（MSWinsockLib.Winsock"),
              std::string::npos)
        << run.messages[0];
    EXPECT_EQ(run.messages[0].find("lv（"), std::string::npos) << run.messages[0];
    EXPECT_EQ(run.ascii, 4u);  // caption, two labels, the header; wsData adds nothing
}
