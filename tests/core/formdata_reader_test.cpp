/*
 * End-to-end tests of readFormData on executables built by buildFormProgram from a FormProgram
 * description. They check the VB header fields, forms in GUI table order, each translatable text
 * with the file offset of its length field, the control and menu tree, fonts, and how damage is
 * reported. richProgram gives one rich form with nested controls, control arrays, lists, an
 * ActiveX control and menus, plus a UserControl and an MDI form. threeForms gives three small
 * forms for the damage cases. Each damage case copies the good bytes, damages them, and compares
 * the form numbers still read with those reported as problems.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "form_blob_builder.hpp"
#include "formdata/byte_reader.hpp"
#include "formdata/form_data.hpp"
#include "formdata/pe_image.hpp"
#include "formdata/vb_header.hpp"

using namespace varnelle::fixture;
using namespace varnelle::formdata;

namespace {

// Pairs a property opcode with its already encoded value bytes, as the builder writes them.
BlobProperty prop(std::uint8_t opcode, std::vector<std::uint8_t> value) {
    return {opcode, std::move(value)};
}

// Builds a type-19 record. An index adds an opcode 0x01 word ahead of the caption, and a caption
// of "-" adds opcode 0x06 with 0xFF. The tree test below expects that record to come out with
// separator set, while other menu records do not.
BlobControl menu(std::string name, std::string caption, std::vector<BlobControl> items = {},
                 std::optional<std::uint16_t> index = {}) {
    BlobControl m{std::move(name), 19, index, {}, {}, std::move(items)};
    if (index) m.properties.push_back(prop(0x01, wordValue(*index)));
    const bool separator = caption == "-";
    m.properties.push_back(prop(0x03, ansiValue(caption)));
    if (separator) m.properties.push_back(prop(0x06, byteValue(0xFF)));
    return m;
}

// A form with every value kind and quirk, a UserControl and an MDI form.
FormProgram richProgram() {
    // The text inside this ActiveX stream must not appear among the listed texts, which the text
    // test checks.
    const std::vector<std::uint8_t> activeXStream = {0x0D, 0,   0,   0,   'I', 'n', 'n',
                                                     'e',  'r', ' ', 'c', 'o', 'l', 0};
    const std::vector<std::uint8_t> icon = {0, 0, 1, 0, 1, 0, 0x10, 0x10};

    BlobForm main{.name = "frmMain"};
    main.properties = {prop(0x01, ansiValue("Main Window")),
                       prop(0x19, scaleValue(0)),
                       prop(0x24, ansiValue("frmMainTopic")),
                       prop(0x2F, utf16Value(u"FormTag")),
                       prop(0x35, clientRectValue(0, 0, 4800, 3600)),
                       prop(0x40, fontValue(134, 0x02, 700, 105000, "SimSun"))};
    // Frame1 holds a Label2 control array with indexes 0 and 3 plus a check box. These give the
    // depth-2 records and the shared control id checked later.
    BlobControl frame{"Frame1",
                      3,
                      {},
                      {},
                      {prop(0x01, ansiValue("Options")), prop(0x05, boundsValue(1, 2, 3, 4))},
                      {}};
    frame.children = {
        {"Label2", 1, 0, {}, {prop(0x01, ansiValue("First label"))}, {}},
        {"Label2",
         1,
         3,
         {},
         {prop(0x01, ansiValue("Third label")), prop(0x25, fontValue(0, 0x0C, 400, 82500, "Arial")),
          prop(0x2A, ansiValue("Tip three"))},
         {}},
        {"Check1", 5, {}, {}, {prop(0x01, ansiValue("Enable it"))}, {}},
    };
    main.controls = {
        frame,
        {"Text1",
         2,
         {},
         {},
         {prop(0x04, boundsValue(10, 20, 3000, 400, true)), prop(0x0B, ansiValue("Hello text")),
          prop(0x1E, pictureValue(icon)), prop(0x2C, pictureValue()),
          prop(0x33, ansiValue("Type here"))},
         {}},
        {"Combo1",
         7,
         {},
         {},
         {prop(0x01, byteValue(2)), prop(0x0C, {}), prop(0x16, listValue({"Red", "Green"})),
          prop(0x21, itemDataValue({"1", "22"}))},
         {}},
        {"Combo2", 7, {}, {}, {prop(0x01, byteValue(0)), prop(0x0C, ansiValue("Editable"))}, {}},
        {"List1",
         8,
         {},
         {},
         {prop(0x14, listValue({"Alpha", "Beta", "Gamma"})), prop(0x30, ansiValue("Pick one"))},
         {}},
        {"ListView1",
         0xFF,
         {},
         "MSComctlLib.ListView",
         {prop(0x03, boundsValue(0, 0, 100, 100)), prop(0x2D, activeXValue(activeXStream)),
          prop(0x4A, ansiValue("Hosted tip"))},
         {}},
    };
    main.menus = {
        menu("mnuFile", "&File",
             {menu("mnuOpen", "&Open"), menu("mnuSep", "-"),
              menu("mnuRecent", "Recent",
                   {menu("mnuItem", "One", {}, 0), menu("mnuItem", "Two", {}, 1)}),
              menu("mnuExit", "E&xit")}),
        menu("mnuHelp", "&Help"),
    };

    // A type-40 form with objectFlags 3. The first reader test checks that these flags come back
    // on form 2, and the text test checks its PropertyPages list items.
    BlobForm control{.name = "ucGauge", .type = 40, .objectFlags = 3};
    control.properties = {prop(0x40, fontValue(0, 0, 400, 90000, "Tahoma")),
                          prop(0x4E, listValue({"General"})), prop(0x5B, ansiValue("gk"))};
    // An MDI form, type 20, where opcode 0x0C holds a byte rather than a string, so its only
    // listed text is the caption.
    BlobForm mdi{.name = "MDIForm1", .type = 20, .objectFlags = 1};
    mdi.properties = {prop(0x01, ansiValue("Workspace")), prop(0x0C, byteValue(1))};

    FormProgram p;
    p.languageDll = "vb6chs.dll";
    p.languageLcid = 0x804;
    p.projectName = "Demo";
    p.forms = {main, control, mdi};
    return p;
}

// Reads a little-endian word: bytes 0x05,0x00 give 5.
std::uint16_t u16At(const std::vector<std::uint8_t>& b, std::size_t at) {
    return static_cast<std::uint16_t>(b[at] | b[at + 1] << 8);
}

}  // namespace

// Form numbers are 1-based in GUI table order. In an undamaged program, both the walked and the
// declared blob sizes must equal what the builder wrote. Each record's declared size must also
// equal the size the walk consumed.
TEST(FormDataReader, ReadsHeaderAndEveryFormInTableOrder) {
    const auto built = buildFormProgram(richProgram());
    const auto data = readFormData(built.bytes);
    ASSERT_TRUE(data) << data.error().describe();
    EXPECT_TRUE(data->problems.empty());
    const VbHeader& h = data->header;
    EXPECT_EQ(h.offset, built.headerOffset);
    EXPECT_EQ(h.languageDll, "vb6chs.dll");
    EXPECT_EQ(h.backupLanguageDll, "~");
    EXPECT_EQ(h.languageLcid, 0x804u);
    EXPECT_EQ(h.guiCount, 3);
    EXPECT_EQ(h.projectName, "Demo");
    EXPECT_TRUE(h.entryPushesHeader);

    ASSERT_EQ(data->forms.size(), 3u);
    const std::vector<std::pair<std::string, int>> forms = {
        {"frmMain", 1}, {"ucGauge", 2}, {"MDIForm1", 3}};
    for (std::size_t i = 0; i < forms.size(); ++i) {
        const Form& f = data->forms[i];
        EXPECT_EQ(f.name, forms[i].first);
        EXPECT_EQ(f.number, forms[i].second);
        EXPECT_EQ(f.blobOffset, built.blobOffsets[i]);
        EXPECT_EQ(f.walkedSize, built.blobSizes[i]) << f.name;
        EXPECT_EQ(f.declaredSize, built.blobSizes[i]) << f.name;
        for (const Record& r : f.records)
            EXPECT_EQ(r.declaredSize, r.walkedSize) << r.displayName();
    }
    EXPECT_EQ(data->forms[1].objectFlags, 3u);
}

// Texts must come in file order, and each points at the u16 length field just before its bytes.
// The Tag is UTF-16: "FormTag" is 7 units, or 14 bytes with embedded NULs, which is why
// std::string(e.text, 14) is built for it. Its length field holds 7, not 14.
TEST(FormDataReader, ListsEveryTextWithItsLengthFieldControlAndProperty) {
    const auto built = buildFormProgram(richProgram());
    const auto data = readFormData(built.bytes);
    ASSERT_TRUE(data) << data.error().describe();
    struct Expect {
        const char* control;
        const char* property;
        const char* text;
        TextKind kind;
    };
    const std::vector<std::vector<Expect>> expected = {
        {{"frmMain", "Caption", "Main Window", TextKind::Ansi},
         {"frmMain", "LinkTopic", "frmMainTopic", TextKind::Ansi},
         {"frmMain", "Tag", "F\0o\0r\0m\0T\0a\0g\0", TextKind::Utf16},
         {"Frame1", "Caption", "Options", TextKind::Ansi},
         {"Label2(0)", "Caption", "First label", TextKind::Ansi},
         {"Label2(3)", "Caption", "Third label", TextKind::Ansi},
         {"Label2(3)", "ToolTipText", "Tip three", TextKind::Ansi},
         {"Check1", "Caption", "Enable it", TextKind::Ansi},
         {"Text1", "Text", "Hello text", TextKind::Ansi},
         {"Text1", "ToolTipText", "Type here", TextKind::Ansi},
         // Combo1 is a dropdown list: its Text has no value and is not listed.
         {"Combo1", "List(0)", "Red", TextKind::ListItem},
         {"Combo1", "List(1)", "Green", TextKind::ListItem},
         {"Combo2", "Text", "Editable", TextKind::Ansi},
         {"List1", "List(0)", "Alpha", TextKind::ListItem},
         {"List1", "List(1)", "Beta", TextKind::ListItem},
         {"List1", "List(2)", "Gamma", TextKind::ListItem},
         {"List1", "ToolTipText", "Pick one", TextKind::Ansi},
         // The text inside the ActiveX stream is not listed.
         {"ListView1", "ToolTipText", "Hosted tip", TextKind::Ansi},
         {"mnuFile", "Caption", "&File", TextKind::Ansi},
         {"mnuOpen", "Caption", "&Open", TextKind::Ansi},
         {"mnuSep", "Caption", "-", TextKind::Ansi},
         {"mnuRecent", "Caption", "Recent", TextKind::Ansi},
         {"mnuItem(0)", "Caption", "One", TextKind::Ansi},
         {"mnuItem(1)", "Caption", "Two", TextKind::Ansi},
         {"mnuExit", "Caption", "E&xit", TextKind::Ansi},
         {"mnuHelp", "Caption", "&Help", TextKind::Ansi}},
        {{"ucGauge", "PropertyPages(0)", "General", TextKind::ListItem},
         {"ucGauge", "AccessKeys", "gk", TextKind::Ansi}},
        {{"MDIForm1", "Caption", "Workspace", TextKind::Ansi}},
    };
    ASSERT_EQ(data->forms.size(), expected.size());
    for (std::size_t f = 0; f < expected.size(); ++f) {
        const auto& texts = data->forms[f].texts;
        ASSERT_EQ(texts.size(), expected[f].size()) << data->forms[f].name;
        std::size_t previous = 0;
        for (std::size_t i = 0; i < texts.size(); ++i) {
            const Expect& e = expected[f][i];
            const std::string want =
                e.kind == TextKind::Utf16 ? std::string(e.text, 14) : std::string(e.text);
            const FormText& t = texts[i];
            EXPECT_EQ(t.control, e.control) << i;
            EXPECT_EQ(t.property, e.property) << i;
            EXPECT_EQ(t.bytes, want) << i;
            EXPECT_EQ(t.kind, e.kind) << i;
            EXPECT_EQ(t.menuSeparator, std::string(e.control) == "mnuSep") << e.control;
            // The length field is the u16 right before the text bytes.
            EXPECT_EQ(
                t.lengthOffset + 2,
                findText(std::span(built.bytes).subspan(t.lengthOffset), want) + t.lengthOffset);
            const std::size_t units = e.kind == TextKind::Utf16 ? want.size() / 2 : want.size();
            EXPECT_EQ(u16At(built.bytes, t.lengthOffset), units) << e.text;
            // Offsets strictly increase, so texts are listed in the order their length fields
            // appear in the file.
            EXPECT_GT(t.lengthOffset, previous);
            previous = t.lengthOffset;
            // Only list items carry the offset of their list's max-item-length field.
            EXPECT_EQ(t.maxItemLengthOffset.has_value(), e.kind == TextKind::ListItem);
        }
    }
    // A list's max-item-length field holds the longest item.
    const FormText& gamma = data->forms[0].texts[15];
    EXPECT_EQ(u16At(built.bytes, *gamma.maxItemLengthOffset), 5);
}

// Records come in pre-order: the form first, then controls depth-first, then menus after every
// control. Depth counts levels from the form at 0, and parent is an index into records, negative
// only for the form.
TEST(FormDataReader, BuildsTheControlAndMenuTree) {
    const auto built = buildFormProgram(richProgram());
    const auto data = readFormData(built.bytes);
    ASSERT_TRUE(data) << data.error().describe();
    const Form& f = data->forms[0];
    struct Expect {
        const char* name;
        int depth;
        const char* parent;
        bool menu;
    };
    const std::vector<Expect> expected = {
        {"frmMain", 0, "", false},
        {"Frame1", 1, "frmMain", false},
        {"Label2(0)", 2, "Frame1", false},
        {"Label2(3)", 2, "Frame1", false},
        {"Check1", 2, "Frame1", false},
        {"Text1", 1, "frmMain", false},
        {"Combo1", 1, "frmMain", false},
        {"Combo2", 1, "frmMain", false},
        {"List1", 1, "frmMain", false},
        {"ListView1", 1, "frmMain", false},
        {"mnuFile", 1, "frmMain", true},
        {"mnuOpen", 2, "mnuFile", true},
        {"mnuSep", 2, "mnuFile", true},
        {"mnuRecent", 2, "mnuFile", true},
        {"mnuItem(0)", 3, "mnuRecent", true},
        {"mnuItem(1)", 3, "mnuRecent", true},
        {"mnuExit", 2, "mnuFile", true},
        {"mnuHelp", 1, "frmMain", true},
    };
    ASSERT_EQ(f.records.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        const Record& r = f.records[i];
        EXPECT_EQ(r.displayName(), expected[i].name);
        EXPECT_EQ(r.depth, expected[i].depth) << expected[i].name;
        EXPECT_EQ(r.parent < 0 ? "" : f.records[r.parent].displayName(), expected[i].parent)
            << expected[i].name;
        EXPECT_EQ(r.menu, expected[i].menu) << expected[i].name;
    }
    // Index 2 is Label2(0) and index 3 is Label2(3). Index 9 is ListView1, 10 is mnuFile with
    // sub-items, 11 is mnuOpen and 12 is the "-" separator.
    EXPECT_EQ(f.records[3].cid, f.records[2].cid);  // array members share a control id
    EXPECT_EQ(f.records[3].index, 3);
    EXPECT_EQ(f.records[9].progId, "MSComctlLib.ListView");
    EXPECT_TRUE(f.records[10].hasItems);
    EXPECT_TRUE(f.records[12].separator);
    EXPECT_FALSE(f.records[11].separator);
}

// Fonts are listed per form in file order, so seen counts how many of each form's fonts have been
// matched. Each font's versionOffset must hold 0x01, and its face name must start 11 bytes after
// that byte.
TEST(FormDataReader, ReadsFontsAtTheirVersionByte) {
    const auto built = buildFormProgram(richProgram());
    const auto data = readFormData(built.bytes);
    ASSERT_TRUE(data) << data.error().describe();
    struct Expect {
        std::size_t form;
        const char* control;
        std::uint16_t charset;
        std::uint8_t flags;
        std::uint16_t weight;
        std::uint32_t size;
        const char* face;
    };
    const Expect expected[] = {{0, "frmMain", 134, 0x02, 700, 105000, "SimSun"},
                               {0, "Label2(3)", 0, 0x0C, 400, 82500, "Arial"},
                               {1, "ucGauge", 0, 0, 400, 90000, "Tahoma"}};
    EXPECT_EQ(data->forms[0].fonts.size(), 2u);
    EXPECT_EQ(data->forms[1].fonts.size(), 1u);
    std::size_t seen[2] = {0, 0};
    for (const Expect& e : expected) {
        const FormFont& font = data->forms[e.form].fonts[seen[e.form]++];
        EXPECT_EQ(font.control, e.control);
        EXPECT_EQ(font.property, "Font");
        EXPECT_EQ(font.charset, e.charset);
        EXPECT_EQ(font.flags, e.flags);
        EXPECT_EQ(font.weight, e.weight);
        EXPECT_EQ(font.size, e.size);
        EXPECT_EQ(font.faceName, e.face);
        EXPECT_EQ(built.bytes[font.versionOffset], 0x01);
        EXPECT_EQ(font.versionOffset + 11, findText(built.bytes, e.face));
    }
}

// With exe false, the entry point does not push the header. The header must instead be confirmed
// by a push of its address found elsewhere, and the form must still read.
TEST(FormDataReader, DllHeaderIsConfirmedByAPushElsewhere) {
    FormProgram p;
    p.exe = false;
    p.forms.push_back({.name = "Form1", .properties = {prop(0x01, ansiValue("Hi"))}});
    const auto data = readFormData(buildFormProgram(p).bytes);
    ASSERT_TRUE(data) << data.error().describe();
    EXPECT_FALSE(data->header.entryPushesHeader);
    EXPECT_TRUE(data->header.headerVaPushed);
    ASSERT_EQ(data->forms.size(), 1u);
    EXPECT_EQ(data->forms[0].texts.at(0).bytes, "Hi");
}

namespace {

// Each form gets a caption and a Label1 whose caption names the form. Damage cases can then find
// one form's bytes with findText.
FormProgram threeForms() {
    FormProgram p;
    for (const char* name : {"FormA", "FormB", "FormC"}) {
        BlobForm f{.name = name,
                   .properties = {prop(0x01, ansiValue(std::string(name) + " title"))}};
        f.controls = {
            {"Label1", 1, {}, {}, {prop(0x01, ansiValue("Label of " + std::string(name)))}, {}}};
        p.forms.push_back(f);
    }
    return p;
}

// Writes v little-endian: 0x7FFF0000 becomes 00 00 FF 7F.
void put32(std::vector<std::uint8_t>& b, std::size_t at, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) b[at + i] = static_cast<std::uint8_t>(v >> (8 * i));
}

}  // namespace

// Each case damages a single form. read lists the form numbers still parsed, and problems lists
// those reported. An empty expected problemName goes with the magic and GUI entry cases. In the
// opcode case, the opcode byte sits 3 before "Label of FormB", ahead of its u16 length. "FormB
// title" is 11 bytes, so index + 11 is its NUL. The stale record size case shows that one form's
// bad size field reports nothing.
TEST(FormDataReader, ReportsBrokenBlobsAndSkipsOnlyThem) {
    struct Case {
        const char* what;
        std::function<void(std::vector<std::uint8_t>&, const BuiltFormProgram&)> damage;
        std::vector<int> read;      // form numbers still read
        std::vector<int> problems;  // form numbers reported
        std::string problemName;    // form name in the first problem
    };
    const std::vector<Case> cases = {
        {"wrong magic",
         [](auto& b, const auto& p) { b[p.blobOffsets[1] + 1] = 0xCD; },
         {1, 3},
         {2},
         ""},
        {"GUI entry pointing outside the file",
         [](auto& b, const auto& p) { put32(b, p.guiEntryOffsets[0] + 0x48, 0x7FFF0000); },
         {2, 3},
         {1},
         ""},
        {"truncated blob",
         [](auto& b, const auto& p) { b.resize(p.blobOffsets[2] + 0x70); },
         {1, 2},
         {3},
         "FormC"},
        {"unknown property opcode",
         [](auto& b, const auto&) { b[findText(b, "Label of FormB") - 3] = 0x7E; },
         {1, 3},
         {2},
         "FormB"},
        {"unknown hierarchy marker",
         [](auto& b, const auto& p) { b[p.blobOffsets[0] + p.blobSizes[0] - 2] = 0x09; },
         {2, 3},
         {1},
         "FormA"},
        {"end marker inside an open level",
         [](auto& b, const auto& p) { b[p.blobOffsets[0] + p.blobSizes[0] - 2] = 0x04; },
         {2, 3},
         {1},
         "FormA"},
        {"text without its NUL",
         [](auto& b, const auto&) { b[findText(b, "FormB title") + 11] = 'x'; },
         {1, 3},
         {2},
         "FormB"},
        {"GUI entry size not 0x50",
         [](auto& b, const auto& p) { b[p.guiEntryOffsets[2]] = 0x40; },
         {1, 2},
         {3},
         ""},
        // Record sizes are not read by the runtime; a stale one is tolerated.
        {"stale record size",
         [](auto& b, const auto& p) { put32(b, p.blobOffsets[0] + 0x5D, 0x1234); },
         {1, 2, 3},
         {},
         ""},
    };
    const auto good = buildFormProgram(threeForms());
    for (const Case& c : cases) {
        auto bytes = good.bytes;
        c.damage(bytes, good);
        const auto data = readFormData(bytes);
        ASSERT_TRUE(data) << c.what << ": " << data.error().describe();
        std::vector<int> read, problems;
        for (const Form& f : data->forms) read.push_back(f.number);
        for (const FormProblem& p : data->problems) {
            problems.push_back(p.number);
            EXPECT_FALSE(p.why.empty()) << c.what;
            // A problem may sit at the very end of the input, so its offset may equal bytes.size()
            // but not exceed it.
            EXPECT_LT(p.offset, bytes.size() + 1) << c.what;
        }
        EXPECT_EQ(read, c.read) << c.what;
        EXPECT_EQ(problems, c.problems) << c.what;
        if (!data->problems.empty()) {
            EXPECT_EQ(data->problems[0].formName, c.problemName) << c.what;
        }
    }
}

// Damage to the header or the GUI table leaves no form to read, so the whole call must fail with a
// Format error that carries a message.
TEST(FormDataReader, FailsCleanlyWithoutHeaderOrGuiTable) {
    struct Case {
        const char* what;
        std::function<void(std::vector<std::uint8_t>&, const BuiltFormProgram&)> damage;
    };
    const std::vector<Case> cases = {
        {"no VB5! signature", [](auto& b, const auto& p) { b[p.headerOffset + 3] = '?'; }},
        {"GUI table outside the file",
         [](auto& b, const auto& p) { put32(b, p.headerOffset + 0x4C, 0x00900000); }},
        {"GUI table running past its section",
         [](auto& b, const auto& p) {
             b[p.headerOffset + 0x44] = 0xFF;
             b[p.headerOffset + 0x45] = 0x7F;
         }},
        {"two signatures, none pushed",
         [](auto& b, const auto& p) {
             b[p.headerOffset - 0x10] = 0x90;  // the entry no longer pushes the header
             // copy_n writes the four letters without a NUL, adding a second signature near the
             // end. Since the entry no longer pushes either one, the read must fail.
             std::copy_n("VB5!", 4, b.end() - 8);
         }},
        {"not an executable", [](auto& b, const auto&) { b[0] = 'X'; }},
    };
    const auto good = buildFormProgram(threeForms());
    for (const Case& c : cases) {
        auto bytes = good.bytes;
        c.damage(bytes, good);
        const auto data = readFormData(bytes);
        ASSERT_FALSE(data) << c.what;
        EXPECT_EQ(data.error().code, varnelle::Error::Code::Format) << c.what;
        EXPECT_FALSE(data.error().text.empty()) << c.what;
    }
}

// Two sections share their virtual addresses: the first holds the file's last 0x100
// bytes, the second the first 0x200. The signature lies 0x10 bytes before the end, so its
// address maps back into the second section, where a whole header would fit.
TEST(FormDataReader, HeaderNearTheEndOfOverlappingSectionsIsRefusedNotReadPastTheFile) {
    // A 0x300-byte PE built by hand. e_lfanew at 0x3C points to 0x40, the section count sits at
    // 0x46, and the optional header size at 0x54. The optional header starts at 0x58, with the
    // image base 28 bytes into it. The section table starts at 0x58 + 0xE0 = 0x138, with entries
    // 40 bytes apart.
    std::vector<std::uint8_t> b(0x300);
    b[0] = 'M';
    b[1] = 'Z';
    put32(b, 0x3C, 0x40);
    std::copy_n("PE\0\0", 4, b.begin() + 0x40);
    b[0x46] = 2;     // two sections
    b[0x54] = 0xE0;  // optional header size
    b[0x58] = 0x0B;  // PE32 magic
    b[0x59] = 0x01;
    put32(b, 0x58 + 28, 0x00400000);  // image base
    const auto section = [&](std::size_t at, std::uint32_t rawOffset, std::uint32_t rawSize) {
        put32(b, at + 8, rawSize);   // virtual size
        put32(b, at + 12, 0x1000);   // virtual address
        put32(b, at + 16, rawSize);  // raw size
        put32(b, at + 20, rawOffset);
    };
    section(0x138, 0x200, 0x100);
    section(0x160, 0x000, 0x200);
    // The signature at 0x2F0 lies 0xF0 into the first section, at address 0x10F0. That address
    // also maps to offset 0xF0 in the second section, yet reading a header from 0x2F0 would run
    // past 0x300. The error must name 0x2F0, which is b.size() - 0x10.
    std::copy_n("VB5!", 4, b.end() - 0x10);

    const auto pe = readPeImage(b);
    ASSERT_TRUE(pe) << pe.error().describe();
    const auto header = readVbHeader(b, *pe);
    ASSERT_FALSE(header) << "read a header that runs past the end of the file";
    EXPECT_EQ(header.error().code, varnelle::Error::Code::Format);
    EXPECT_EQ(errorOffset(header.error()), std::optional<std::size_t>(b.size() - 0x10));
    EXPECT_FALSE(readFormData(b));
}

// For the type-1 Label1, opcode 0x2D is a DataFormat value, which the walk cannot size. Form 2 is
// reported with a message naming Label1, while forms 1 and 3 are still read.
TEST(FormDataReader, ADataFormatValueStopsTheWalkInsteadOfGuessing) {
    FormProgram p = threeForms();
    p.forms[1].controls[0].properties.push_back(prop(0x2D, {0x50, 0x38, 0x26, 0x6B, 0, 0}));
    const auto data = readFormData(buildFormProgram(p).bytes);
    ASSERT_TRUE(data);
    ASSERT_EQ(data->problems.size(), 1u);
    EXPECT_EQ(data->problems[0].number, 2);
    EXPECT_NE(data->problems[0].why.find("Label1"), std::string::npos);
    EXPECT_EQ(data->forms.size(), 2u);
}
