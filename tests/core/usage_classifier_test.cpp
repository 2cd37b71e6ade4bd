#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <random>
#include <span>
#include <string>
#include <vector>

#include "usage/constant_classifier.hpp"
#include "usage/runtime_arguments.hpp"
#include "usage/x86_decoder.hpp"

using namespace varnelle::usage;
using Basis = ConstantVerdict::Basis;

namespace {

// The classifier as the scan builds it: from the PE headers read with the program.
ConstantClassifier classifierOf(std::span<const std::uint8_t> image) {
    auto pe = varnelle::formdata::readPeImage(image);
    return ConstantClassifier::build(image, pe ? std::optional(std::move(*pe)) : std::nullopt);
}

// A minimal 32-bit image: headers, an executable .text (code, length-prefixed strings,
// an import directory naming MSVBVM60.DLL functions) and a .rsrc with a version resource.
class MiniProgram {
  public:
    static constexpr std::uint32_t kImageBase = 0x400000;
    static constexpr std::size_t kTextRaw = 0x200, kTextRva = 0x1000, kTextSize = 0x1000;
    static constexpr std::size_t kRsrcRaw = 0x1200, kRsrcRva = 0x2000, kRsrcSize = 0x200;
    static constexpr std::size_t kStrings = 0x400, kImports = 0x800;

    // MSVBVM60 imports; an empty name imports rtcMsgBox by its ordinal, as compilers do.
    explicit MiniProgram(std::vector<std::string> imports) : file_(kRsrcRaw + kRsrcSize, 0) {
        put16(0, 0x5A4D);
        put32(0x3C, 0x40);
        put32(0x40, 0x00004550);
        put16(0x44, 0x14C);
        put16(0x46, 2);
        put16(0x54, 0xE0);
        const std::size_t opt = 0x58;
        put16(opt, 0x10B);
        put32(opt + 28, kImageBase);
        put32(opt + 92, 16);
        put32(opt + 104, kTextRva + kImports);  // import directory
        put32(opt + 108, 40);
        put32(opt + 112, kRsrcRva);  // resource directory
        put32(opt + 116, kRsrcSize);
        section(0, ".text", kTextRva, kTextSize, kTextRaw, 0x60000020);
        section(1, ".rsrc", kRsrcRva, kRsrcSize, kRsrcRaw, 0x40000040);

        const std::size_t desc = kTextRaw + kImports;
        const std::uint32_t lookup = kTextRva + kImports + 0x40, iat = kTextRva + kImports + 0x80;
        put32(desc, lookup);
        put32(desc + 12, kTextRva + kImports + 0x100);
        put32(desc + 16, iat);
        putAscii(kTextRaw + kImports + 0x100, "MSVBVM60.DLL");
        for (std::size_t i = 0; i < imports.size(); ++i) {
            const std::uint32_t hintName =
                kTextRva + kImports + 0x120 + 0x20 * static_cast<std::uint32_t>(i);
            const std::uint32_t thunk = imports[i].empty() ? 0x80000000u | 595 : hintName;
            put32(kTextRaw + kImports + 0x40 + 4 * i, thunk);
            put32(kTextRaw + kImports + 0x80 + 4 * i, thunk);
            putAscii(kTextRaw + kImports + 0x120 + 0x20 * i + 2, imports[i]);
            slots_.push_back(kImageBase + iat + 4 * static_cast<std::uint32_t>(i));
        }
    }

    std::uint32_t slot(std::size_t import) const { return slots_.at(import); }
    void set32(std::size_t at, std::uint32_t v) { put32(at, v); }

    // A length-prefixed UTF-16 string; returns the file offset of its first character.
    std::size_t string(std::string_view text, bool lengthPrefix = true) {
        const std::size_t at = kTextRaw + stringCursor_ + 4;
        if (lengthPrefix) put32(at - 4, static_cast<std::uint32_t>(text.size() * 2));
        for (std::size_t i = 0; i < text.size(); ++i)
            put16(at + 2 * i, static_cast<std::uint8_t>(text[i]));
        stringCursor_ += (4 + text.size() * 2 + 2 + 3) & ~std::size_t{3};
        return at;
    }

    // The same for text outside ASCII.
    std::size_t string16(std::u16string_view text) {
        const std::size_t at = kTextRaw + stringCursor_ + 4;
        put32(at - 4, static_cast<std::uint32_t>(text.size() * 2));
        for (std::size_t i = 0; i < text.size(); ++i) put16(at + 2 * i, text[i]);
        stringCursor_ += (4 + text.size() * 2 + 2 + 3) & ~std::size_t{3};
        return at;
    }

    // Raw bytes in the data area; returns their file offset.
    std::size_t data(const std::vector<std::uint8_t>& bytes) {
        const std::size_t at = kTextRaw + stringCursor_;
        std::copy(bytes.begin(), bytes.end(), file_.begin() + static_cast<std::ptrdiff_t>(at));
        stringCursor_ += (bytes.size() + 3) & ~std::size_t{3};
        return at;
    }

    static std::uint32_t va(std::size_t fileOffset) {
        return static_cast<std::uint32_t>(kImageBase + kTextRva + fileOffset - kTextRaw);
    }

    // Appends code; `code` may use the helpers below.
    void code(std::initializer_list<std::vector<std::uint8_t>> parts) {
        for (const auto& p : parts) {
            for (std::uint8_t b : p) file_[kTextRaw + codeCursor_++] = b;
        }
    }
    std::size_t codePosition() const { return codeCursor_; }

    static std::vector<std::uint8_t> push(std::uint32_t v) { return withImm(0x68, v); }
    static std::vector<std::uint8_t> movEdx(std::uint32_t v) { return withImm(0xBA, v); }
    static std::vector<std::uint8_t> pushZero() { return {0x6A, 0x00}; }
    // call rel32 from the current end of the code to `target` (a code position).
    std::vector<std::uint8_t> callTo(std::size_t target) const {
        const auto rel = static_cast<std::uint32_t>(target - (codeCursor_ + 5));
        return withImm(0xE8, rel);
    }
    static std::vector<std::uint8_t> call(std::uint32_t slotVa) {
        auto b = withImm(0x15, slotVa);
        b.insert(b.begin(), 0xFF);
        return b;
    }
    // Version resource: keys and values at known file offsets.
    struct Version {
        std::size_t key = 0, value = 0, table = 0;
    };
    Version versionResource(std::u16string_view key = u"CompanyName",
                            std::u16string_view value = u"Astro Inc") {
        std::vector<std::uint8_t> company = node(key, value, {}, true);
        std::vector<std::uint8_t> table = node(u"040904B0", {}, {company}, true);
        std::vector<std::uint8_t> strings = node(u"StringFileInfo", {}, {table}, true);
        std::vector<std::uint8_t> root = node(u"VS_VERSION_INFO", {}, {strings}, false);
        const std::size_t at = kRsrcRaw + 0x20;
        std::copy(root.begin(), root.end(), file_.begin() + static_cast<std::ptrdiff_t>(at));
        // Offsets follow from the layout of node(): header 6 bytes, key, padding.
        const std::size_t stringsAt = at + 6 + 32 + 2;   // "VS_VERSION_INFO\0" = 32 bytes, pad 2
        const std::size_t tableAt = stringsAt + 6 + 30;  // "StringFileInfo\0" = 30 bytes
        const std::size_t companyAt = tableAt + 6 + 18 + 0;  // "040904B0\0" = 18, aligned
        const std::size_t valueAt = companyAt + ((6 + 2 * (key.size() + 1) + 3) & ~std::size_t{3});
        return {.key = companyAt + 6, .value = valueAt, .table = tableAt + 6};
    }

    const std::vector<std::uint8_t>& bytes() const { return file_; }

  private:
    static std::vector<std::uint8_t> withImm(std::uint8_t op, std::uint32_t v) {
        return {op, static_cast<std::uint8_t>(v), static_cast<std::uint8_t>(v >> 8),
                static_cast<std::uint8_t>(v >> 16), static_cast<std::uint8_t>(v >> 24)};
    }

    static std::vector<std::uint8_t> node(std::u16string_view key, std::u16string_view value,
                                          const std::vector<std::vector<std::uint8_t>>& children,
                                          bool text) {
        std::vector<std::uint8_t> n(6, 0);
        auto add16 = [&](char16_t c) {
            n.push_back(static_cast<std::uint8_t>(c));
            n.push_back(static_cast<std::uint8_t>(c >> 8));
        };
        for (char16_t c : key) add16(c);
        add16(0);
        while (n.size() % 4 != 0) n.push_back(0);
        if (!value.empty()) {
            for (char16_t c : value) add16(c);
            add16(0);
            while (n.size() % 4 != 0) n.push_back(0);
        }
        for (const auto& child : children) n.insert(n.end(), child.begin(), child.end());
        n[0] = static_cast<std::uint8_t>(n.size());
        n[1] = static_cast<std::uint8_t>(n.size() >> 8);
        n[2] = static_cast<std::uint8_t>(value.empty() ? 0 : value.size() + 1);
        n[4] = text ? 1 : 0;
        return n;
    }

    void put16(std::size_t at, std::uint16_t v) {
        file_[at] = static_cast<std::uint8_t>(v);
        file_[at + 1] = static_cast<std::uint8_t>(v >> 8);
    }
    void put32(std::size_t at, std::uint32_t v) {
        put16(at, static_cast<std::uint16_t>(v));
        put16(at + 2, static_cast<std::uint16_t>(v >> 16));
    }
    void putAscii(std::size_t at, std::string_view s) {
        for (std::size_t i = 0; i < s.size(); ++i) file_[at + i] = static_cast<std::uint8_t>(s[i]);
    }
    void section(std::size_t index, std::string_view name, std::uint32_t rva, std::uint32_t size,
                 std::uint32_t raw, std::uint32_t flags) {
        const std::size_t at = 0x58 + 0xE0 + 40 * index;
        putAscii(at, name);
        put32(at + 8, size);
        put32(at + 12, rva);
        put32(at + 16, size);
        put32(at + 20, raw);
        put32(at + 36, flags);
    }

    std::vector<std::uint8_t> file_;
    std::vector<std::uint32_t> slots_;
    std::size_t stringCursor_ = kStrings;
    std::size_t codeCursor_ = 0;
};

enum Import : std::size_t { kStrCmp, kMsgBoxByOrdinal, kStrCopy, kFreeStr, kGetSetting, kCheckObj };

MiniProgram program() {
    return MiniProgram({"__vbaStrCmp", "", "__vbaStrCopy", "__vbaFreeStr", "rtcGetSetting",
                        "__vbaHresultCheckObj"});
}

using P = MiniProgram;

}  // namespace

// The code's use of a constant decides over its shape, in both directions.
TEST(ConstantClassifier, CodeEvidenceBeatsShape) {
    P p = program();
    // Several words, but compared in code: pushed, a string copy in between, then __vbaStrCmp.
    const std::size_t compared = p.string("Please try again");
    // A single word (identifier-shaped), but shown by MsgBox four pushes later.
    const std::size_t shown = p.string("Connect");
    // A single word copied into a register string and the copy shown by MsgBox.
    const std::size_t copied = p.string("Ready");
    p.code({P::push(P::va(compared)),
            P::movEdx(P::va(p.string("x"))),
            {0x8D, 0x4D, 0xF0},
            P::call(p.slot(kStrCopy)),
            {0x50},
            P::call(p.slot(kStrCmp))});
    p.code({P::push(P::va(shown)), P::pushZero(), P::pushZero(), P::pushZero(), P::pushZero(),
            P::call(p.slot(kMsgBoxByOrdinal))});
    p.code({P::movEdx(P::va(copied)),
            {0x8D, 0x4D, 0xEC},
            P::call(p.slot(kStrCopy)),
            {0x50},
            P::pushZero(),
            P::pushZero(),
            P::pushZero(),
            P::pushZero(),
            P::call(p.slot(kMsgBoxByOrdinal))});
    const auto classifier = classifierOf(p.bytes());
    ASSERT_FALSE(classifier.isPcode());

    const auto c = classifier.classify(compared, "Please try again");
    EXPECT_EQ(c.use, ConstantUse::Identifier);
    EXPECT_TRUE(c.doNotTranslate);
    EXPECT_EQ(c.basis, Basis::CodeReference);
    EXPECT_EQ(c.evidence, "在代码中比较（__vbaStrCmp）");

    for (auto [offset, text] : {std::pair{shown, "Connect"}, std::pair{copied, "Ready"}}) {
        const auto v = classifier.classify(offset, text);
        EXPECT_EQ(v.use, ConstantUse::Text) << text;
        EXPECT_FALSE(v.doNotTranslate) << text;
        EXPECT_EQ(v.basis, Basis::CodeReference) << text;
        EXPECT_EQ(v.evidence, "显示在消息框中（rtcMsgBox）") << text;
    }
}

TEST(ConstantClassifier, IdentifierUseAnywhereWins) {
    P p = program();
    const std::size_t both = p.string("Status report");
    p.code({P::push(P::va(both)), P::pushZero(), P::pushZero(), P::pushZero(), P::pushZero(),
            P::call(p.slot(kMsgBoxByOrdinal))});
    p.code({P::pushZero(), P::push(P::va(both)), P::call(p.slot(kStrCmp))});
    const auto v = classifierOf(p.bytes()).classify(both, "Status report");
    EXPECT_EQ(v.use, ConstantUse::Identifier);
    EXPECT_EQ(v.evidence, "在代码中比较（__vbaStrCmp）");
}

// A value still on the stack after a call that does not take it belongs to a later call;
// a constant only cleanup or the program's own procedures see gives no evidence.
TEST(ConstantClassifier, StackDepthDecidesTheConsumer) {
    P p = program();
    const std::size_t setting = p.string("Window Layout");
    const std::size_t local = p.string("Save changes");
    const std::size_t dead = p.string("Never used");
    // rtcGetSetting takes 28 bytes: the constant pushed first is its seventh argument;
    // the __vbaStrCmp in between takes only the two pushes above it.
    p.code({P::push(P::va(setting)), P::pushZero(), P::pushZero(), P::call(p.slot(kStrCmp)),
            P::pushZero(), P::pushZero(), P::pushZero(), P::pushZero(), P::pushZero(),
            P::pushZero(), P::call(p.slot(kGetSetting))});
    // call to a procedure of the program that returns with `ret 4`.
    p.code({P::push(P::va(local)), {0xE8, 0x01, 0x00, 0x00, 0x00}, {0xCC}, {0xC2, 0x04, 0x00}});
    const auto classifier = classifierOf(p.bytes());

    const auto s = classifier.classify(setting, "Window Layout");
    EXPECT_EQ(s.use, ConstantUse::Identifier);
    EXPECT_EQ(s.evidence, "注册表名称（rtcGetSetting）");

    const auto l = classifier.classify(local, "Save changes");
    EXPECT_EQ(l.use, ConstantUse::Unknown);
    EXPECT_EQ(l.basis, Basis::NameShape);
    EXPECT_FALSE(l.doNotTranslate);
    EXPECT_EQ(l.evidence, "形状：多个单词；未能识别代码中的用法");

    const auto d = classifier.classify(dead, "Never used");
    EXPECT_EQ(d.evidence, "形状：多个单词；代码中没有引用");
}

// A call through a vtable is named by the __vbaHresultCheckObj(hr, object, &IID, offset)
// after it: PropertyBag.ReadProperty takes a key, whatever it looks like.
TEST(ConstantClassifier, InterfaceMethodNamesTheUse) {
    P p = program();
    const std::size_t propertyBag = p.data({0x01, 0xAD, 0x95, 0x44, 0x93, 0xC9, 0xD1, 0x11, 0xA3,
                                            0xE4, 0x00, 0xA0, 0xC9, 0x0A, 0xEA, 0x82});
    const std::size_t key = p.string("Back Color");
    const std::size_t other = p.string("Fore Color");
    for (auto [constant, method] :
         {std::pair{key, std::uint8_t{0x1C}}, std::pair{other, std::uint8_t{0x24}}}) {
        p.code({P::push(P::va(constant)),
                {0x57},
                {0xFF, 0x51, method},
                {0x6A, method},
                P::push(P::va(propertyBag)),
                {0x57},
                {0x50},
                P::call(p.slot(kCheckObj))});
    }
    const auto classifier = classifierOf(p.bytes());
    const auto read = classifier.classify(key, "Back Color");
    EXPECT_EQ(read.use, ConstantUse::Identifier);
    EXPECT_EQ(read.evidence, "属性包的键（ReadProperty）");
    // Another method of the same interface says nothing.
    EXPECT_EQ(classifier.classify(other, "Fore Color").basis, Basis::NameShape);
}

TEST(ConstantClassifier, RegionRules) {
    P p = program();
    const std::size_t raw = p.string("ssPP and more", false);
    const auto version = p.versionResource();
    const auto classifier = classifierOf(p.bytes());

    const auto notString = classifier.classify(raw, "ssPP and more");
    EXPECT_EQ(notString.use, ConstantUse::Identifier);
    EXPECT_EQ(notString.basis, Basis::Region);

    const auto key = classifier.classify(version.key, "CompanyName");
    EXPECT_EQ(key.use, ConstantUse::Identifier);
    EXPECT_EQ(key.evidence, "版本资源的键");
    EXPECT_EQ(classifier.classify(version.table, "040904B0").use, ConstantUse::Identifier);

    const auto value = classifier.classify(version.value, "Astro Inc");
    EXPECT_EQ(value.use, ConstantUse::Text);
    EXPECT_EQ(value.evidence, "版本资源的值");
}

// The values that name the file and its version are what tools compare, the others are read.
TEST(ConstantClassifier, VersionValuesThatNameTheFile) {
    struct Case {
        std::u16string key;
        std::string value;
        ConstantUse use;
    };
    const Case cases[] = {
        {u"FileVersion", "2.00.0049", ConstantUse::Identifier},
        {u"ProductVersion", "1.00", ConstantUse::Identifier},
        {u"OriginalFilename", "AstroGrep.exe", ConstantUse::Identifier},
        {u"InternalName", "AstroGrep", ConstantUse::Identifier},
        {u"ProductName", "AstroGrep", ConstantUse::Text},
        {u"FileDescription", "Grep utility", ConstantUse::Text},
    };
    for (const Case& c : cases) {
        P p = program();
        const std::u16string value(c.value.begin(), c.value.end());
        const auto version = p.versionResource(c.key, value);
        const auto v = classifierOf(p.bytes()).classify(version.value, c.value);
        EXPECT_EQ(v.use, c.use) << c.value;
        EXPECT_EQ(v.basis, Basis::Region) << c.value;
    }
}

// A Windows function called through a Declare takes a name, a path or a verb, unless it
// shows its text.
TEST(ConstantClassifier, DeclaredFunctionsTakeNamesUnlessTheyShowText) {
    struct Case {
        std::string function;
        std::string constant;
        ConstantUse use;
        std::string evidence;
    };
    const Case cases[] = {
        {"ShellExecuteA", "open", ConstantUse::Identifier,
         "Windows API 参数（Declare）：ShellExecuteA"},
        {"RegOpenKeyExA", "Software Settings", ConstantUse::Identifier,
         "Windows API 参数（Declare）：RegOpenKeyExA"},
        {"MessageBoxA", "ReadMe", ConstantUse::Text, "显示的文字（Windows API）：MessageBoxA"},
        {"SetWindowTextA", "frmMain", ConstantUse::Text,
         "显示的文字（Windows API）：SetWindowTextA"},
    };
    for (const Case& c : cases) {
        P p = program();
        std::vector<std::uint8_t> name(c.function.begin(), c.function.end());
        name.push_back(0);
        const std::size_t dll = p.data({'x', '.', 'd', 'l', 'l', 0});
        const std::size_t function = p.data(name);
        const std::size_t descriptor = p.data(std::vector<std::uint8_t>(8, 0));
        p.set32(descriptor, P::va(dll));
        p.set32(descriptor + 4, P::va(function));
        const std::size_t constant = p.string(c.constant);
        // The stub: mov eax, [p]; or eax, eax; jz +2; jmp eax; push descriptor; ...
        const std::size_t stub = p.codePosition();
        p.code({{0xA1, 0, 0, 0, 0, 0x0B, 0xC0, 0x74, 0x02, 0xFF, 0xE0},
                P::push(P::va(descriptor)),
                {0xC3}});
        p.code({P::pushZero(), P::push(P::va(constant))});
        p.code({p.callTo(stub)});
        const auto v = classifierOf(p.bytes()).classify(constant, c.constant);
        EXPECT_EQ(v.use, c.use) << c.function;
        EXPECT_EQ(v.basis, Basis::CodeReference) << c.function;
        EXPECT_EQ(v.evidence, c.evidence) << c.function;
    }
}

// A row that starts inside a longer constant (after characters the scan does not list)
// is judged as that constant.
TEST(ConstantClassifier, RowInsideAConstantUsesTheConstantsStart) {
    P p = program();
    const std::size_t whole = p.string("~~Press OK");
    p.code({P::push(P::va(whole)), P::pushZero(), P::pushZero(), P::pushZero(), P::pushZero(),
            P::call(p.slot(kMsgBoxByOrdinal))});
    const auto v = classifierOf(p.bytes()).classify(whole + 4, "Press OK");
    EXPECT_EQ(v.use, ConstantUse::Text);
    EXPECT_EQ(v.basis, Basis::CodeReference);
}

// A string constant passed to a procedure of the program is followed into it: the
// parameter's uses decide, through nested calls, and an identifier use still wins.
TEST(ConstantClassifier, ArgumentsAreFollowedIntoTheProgramsProcedures) {
    P p = program();
    const std::vector<std::uint8_t> kEnter = {0x55, 0x8B, 0xEC};         // push ebp; mov ebp, esp
    const std::vector<std::uint8_t> kLeave = {0x5D, 0xC2, 0x04, 0x00};   // pop ebp; ret 4
    const std::vector<std::uint8_t> pushParameter = {0xFF, 0x75, 0x08};  // push [ebp+8]
    // show(s): MsgBox s
    const std::size_t show = p.codePosition();
    p.code({kEnter, pushParameter, P::pushZero(), P::pushZero(), P::pushZero(), P::pushZero(),
            P::call(p.slot(kMsgBoxByOrdinal)), kLeave});
    // compare(s): the parameter loaded into eax, compared
    const std::size_t compare = p.codePosition();
    p.code({kEnter, {0x8B, 0x45, 0x08}, {0x50}, P::pushZero(), P::call(p.slot(kStrCmp)), kLeave});
    // relay(s): compare(s), one level further down
    const std::size_t relay = p.codePosition();
    p.code({kEnter, pushParameter});
    p.code({p.callTo(compare), kLeave});

    const std::size_t logged = p.string("INTERNET_STATUS_RESOLVING_NAME");
    const std::size_t command = p.string("Open the door");
    const std::size_t both = p.string("Status");
    p.code({P::push(P::va(logged))});
    p.code({p.callTo(show)});
    p.code({P::push(P::va(command))});
    p.code({p.callTo(relay)});
    p.code({P::push(P::va(both))});
    p.code({p.callTo(show)});
    p.code({P::push(P::va(both))});
    p.code({p.callTo(relay)});
    const auto classifier = classifierOf(p.bytes());

    // Shown to the user: text, whatever the name looks like.
    const auto l = classifier.classify(logged, "INTERNET_STATUS_RESOLVING_NAME");
    EXPECT_EQ(l.use, ConstantUse::Text);
    EXPECT_EQ(l.basis, Basis::CodeReference);
    EXPECT_EQ(l.evidence, "显示在消息框中（rtcMsgBox），经由程序自己的过程");
    const auto c = classifier.classify(command, "Open the door");
    EXPECT_EQ(c.use, ConstantUse::Identifier);
    EXPECT_EQ(c.evidence, "在代码中比较（__vbaStrCmp），经由程序自己的过程");
    EXPECT_EQ(classifier.classify(both, "Status").use, ConstantUse::Identifier);
}

// A constant stored into a local (a Variant's value) is followed to where the local is
// used, until the local is freed: a later use of the same place holds another value.
TEST(ConstantClassifier, LocalsAreFollowedUntilFreed) {
    P p = program();
    const std::size_t kept = p.string("Window Layout");
    const std::size_t freed = p.string("Press any key");
    const std::size_t elsewhere = p.codePosition() + 0x100;  // a procedure that says nothing
    const auto store = [](std::uint32_t va) {                // mov [ebp-0x10], va
        return std::vector<std::uint8_t>{0xC7,
                                         0x45,
                                         0xF0,
                                         static_cast<std::uint8_t>(va),
                                         static_cast<std::uint8_t>(va >> 8),
                                         static_cast<std::uint8_t>(va >> 16),
                                         static_cast<std::uint8_t>(va >> 24)};
    };
    const std::vector<std::uint8_t> pushLocal = {0xFF, 0x75, 0xF0};  // push [ebp-0x10]
    p.code({store(P::va(kept))});
    p.code({p.callTo(elsewhere)});
    p.code({pushLocal, P::pushZero(), P::call(p.slot(kStrCmp)), {0xC3}});
    p.code({store(P::va(freed))});
    p.code({p.callTo(elsewhere)});
    p.code({{0x8D, 0x4D, 0xF0}, P::call(p.slot(kFreeStr))});  // lea ecx, [ebp-0x10]
    p.code({pushLocal, P::pushZero(), P::call(p.slot(kStrCmp)), {0xC3}});
    p.code({{0xCC}});
    const auto classifier = classifierOf(p.bytes());
    EXPECT_EQ(classifier.classify(kept, "Window Layout").use, ConstantUse::Identifier);
    EXPECT_EQ(classifier.classify(freed, "Press any key").basis, Basis::NameShape);
}

// The shape is that of the whole constant: a row holds only its ASCII part, and an
// address inside a sentence of another script is no name.
TEST(ConstantClassifier, ShapeOfTheWholeConstant) {
    P p = program();
    const std::size_t about = p.string16(u"欢迎访问 http://www.example.com/down/ 谢谢！");
    const std::size_t word = p.string("Connect");
    const auto classifier = classifierOf(p.bytes());
    const auto v = classifier.classify(about + 10, "http://www.example.com/down/ ");
    EXPECT_EQ(v.use, ConstantUse::Unknown);
    EXPECT_FALSE(v.doNotTranslate);
    EXPECT_EQ(v.evidence, "形状：带标点的文字；代码中没有引用");

    // One plain word with no use in the code: undecided, not marked.
    const auto w = classifier.classify(word, "Connect");
    EXPECT_TRUE(w.undecided);
    EXPECT_FALSE(w.doNotTranslate);
    EXPECT_TRUE(isUndecidedUsage(w.evidence));
}

// P-code reaches its strings through the object's constant pool: a load handed to a runtime
// import (its argument bytes matching), compared, or passed to a known method of a
// runtime interface has that use; a load stored into a variable first has none.
TEST(ConstantClassifier, PcodeLoadsReachTheImportTheyAreHandedTo) {
    P p({"ProcCallEngine", "", "rtcSaveSetting"});
    const auto le16 = [](std::size_t v) {
        return std::vector<std::uint8_t>{static_cast<std::uint8_t>(v),
                                         static_cast<std::uint8_t>(v >> 8)};
    };
    const auto le32 = [](std::uint32_t v) {
        return std::vector<std::uint8_t>{
            static_cast<std::uint8_t>(v), static_cast<std::uint8_t>(v >> 8),
            static_cast<std::uint8_t>(v >> 16), static_cast<std::uint8_t>(v >> 24)};
    };
    const auto thunk = [&](std::uint32_t slot) {
        std::vector<std::uint8_t> b = {0xFF, 0x25};
        const auto s = le32(slot);
        b.insert(b.end(), s.begin(), s.end());
        return P::va(p.data(b));
    };
    const std::size_t shown = p.string("Cancel");
    const std::size_t saved = p.string("Window");
    const std::size_t stored = p.string("Later");
    const std::size_t compared = p.string("Connect");
    const std::size_t caption = p.string("Disconnect");
    // A CommandButton's interface, {33AD4F09-6699-11CF-B70C-00AA0060D393}.
    const std::size_t button = p.data({0x09, 0x4F, 0xAD, 0x33, 0x99, 0x66, 0xCF, 0x11, 0xB7, 0x0C,
                                       0x00, 0xAA, 0x00, 0x60, 0xD3, 0x93});
    // ShellExecute declared by the program: its stub, as the pool names it.
    const std::size_t verb = p.string("open ");
    const std::size_t apiName =
        p.data({'S', 'h', 'e', 'l', 'l', 'E', 'x', 'e', 'c', 'u', 't', 'e', 'A', 0});
    const std::size_t apiDescriptor = p.data(std::vector<std::uint8_t>(8, 0));
    p.set32(apiDescriptor + 4, P::va(apiName));
    std::vector<std::uint8_t> stub = {0xA1, 0, 0, 0, 0, 0x0B, 0xC0, 0x74, 0x02, 0xFF, 0xE0, 0x68};
    const auto d = le32(P::va(apiDescriptor));
    stub.insert(stub.end(), d.begin(), d.end());
    const std::uint32_t shellExecute = P::va(p.data(stub));
    const std::uint32_t pool[] = {P::va(shown),  thunk(p.slot(1)), thunk(p.slot(2)), P::va(saved),
                                  P::va(stored), P::va(button),    P::va(compared),  P::va(caption),
                                  shellExecute,  P::va(verb)};
    std::vector<std::uint8_t> poolBytes;
    for (std::uint32_t va : pool) {
        const auto b = le32(va);
        poolBytes.insert(poolBytes.end(), b.begin(), b.end());
    }
    const std::uint32_t poolVa = P::va(p.data(poolBytes));
    const std::size_t info = p.data(std::vector<std::uint8_t>(0x38, 0));

    const auto msgBox =
        le16(static_cast<std::size_t>(*runtimeArgumentBytes("MSVBVM60.DLL", "rtcMsgBox")));
    const auto save =
        le16(static_cast<std::size_t>(*runtimeArgumentBytes("MSVBVM60.DLL", "rtcSaveSetting")));
    std::vector<std::uint8_t> pcode;
    for (const std::vector<std::uint8_t>& part : std::vector<std::vector<std::uint8_t>>{
             {0x3A, 0x6C, 0xFF, 0x00, 0x00, 0x4E, 0x4C, 0xFF, 0x04, 0x4C, 0xFF},  // "Cancel"
             {0x0A, 0x01, 0x00},
             msgBox,                                            // MsgBox
             {0x1B, 0x03, 0x00, 0xF5, 0x00, 0x00, 0x00, 0x00},  // "Window"
             {0x0A, 0x02, 0x00},
             save,                                  // SaveSetting
             {0x1B, 0x04, 0x00, 0x31, 0x78, 0xFF},  // s = "Later"
             {0x3A, 0x6C, 0xFF, 0x00, 0x00, 0x0A, 0x01, 0x00},
             msgBox,                                            // MsgBox "Cancel"
             {0x1B, 0x06, 0x00, 0xFB, 0x30, 0x1C, 0x00, 0x00},  // If x = "Connect"
             {0x1B, 0x06, 0x00, 0x08, 0x08, 0x00, 0x0D, 0x54, 0x00, 0x05, 0x00},  // .Caption =
             {0x1B, 0x07, 0x00, 0x08, 0x08, 0x00, 0x0D, 0x54, 0x00, 0x05, 0x00},
             {0x1B, 0x09, 0x00, 0x0A, 0x08, 0x00, 0x18, 0x00},  // ShellExecute 0, "open ", ...
             {0x14, 0x00, 0x00, 0x00}})
        pcode.insert(pcode.end(), part.begin(), part.end());
    pcode.resize((pcode.size() + 3) & ~std::size_t{3});
    p.data(pcode);
    const std::size_t descriptor = p.data(std::vector<std::uint8_t>(0x20, 0));
    p.set32(descriptor, P::va(info));
    p.set32(descriptor + 8, static_cast<std::uint32_t>(pcode.size()));
    const std::uint32_t methods = P::va(p.data(le32(P::va(descriptor))));
    p.set32(info + 0x20, 1);
    p.set32(info + 0x24, methods);
    p.set32(info + 0x28, static_cast<std::uint32_t>(std::size(pool)));
    p.set32(info + 0x34, poolVa);
    const std::size_t objects = p.data(std::vector<std::uint8_t>(0x30, 0));
    p.set32(objects, P::va(info));
    const std::size_t table = p.data(std::vector<std::uint8_t>(0x38, 0));
    p.set32(table + 0x28, 1u << 16);  // object count at +0x2A
    p.set32(table + 0x30, P::va(objects));
    const std::size_t project = p.data(std::vector<std::uint8_t>(0x10, 0));
    p.set32(project + 4, P::va(table));
    std::vector<std::uint8_t> header(0x68, 0);
    header[0] = 'V', header[1] = 'B', header[2] = '5', header[3] = '!';
    const std::size_t vb = p.data(header);
    p.set32(vb + 0x30, P::va(project));

    const auto classifier = classifierOf(p.bytes());
    ASSERT_TRUE(classifier.isPcode());
    const auto c = classifier.classify(shown, "Cancel");
    EXPECT_EQ(c.use, ConstantUse::Text);
    EXPECT_EQ(c.basis, Basis::CodeReference);
    EXPECT_EQ(c.evidence, "显示在消息框中（rtcMsgBox，p-code）");
    const auto w = classifier.classify(saved, "Window");
    EXPECT_EQ(w.use, ConstantUse::Identifier);
    EXPECT_TRUE(w.doNotTranslate);
    const auto l = classifier.classify(stored, "Later");
    EXPECT_EQ(l.basis, Basis::NameShape);
    EXPECT_TRUE(l.undecided);
    // A method of a control's interface: the Caption shows the text; a comparison of the
    // same constant elsewhere still makes it a name.
    EXPECT_EQ(classifier.classify(caption, "Disconnect").evidence, "控件标题（p-code）");
    const auto both = classifier.classify(compared, "Connect");
    EXPECT_EQ(both.use, ConstantUse::Identifier);
    EXPECT_EQ(both.evidence, "在代码中比较（p-code）");
    const auto api = classifier.classify(verb, "open ");
    EXPECT_EQ(api.use, ConstantUse::Identifier);
    EXPECT_EQ(api.evidence, "Windows API 参数（Declare）：ShellExecuteA（p-code）");

    // Cut or damaged, the structures are never read outside the file.
    std::mt19937 random(5);
    std::uniform_int_distribution<std::size_t> anywhere(P::kTextRaw, p.bytes().size() - 1);
    for (int round = 0; round < 200; ++round) {
        std::vector<std::uint8_t> bad = p.bytes();
        for (int i = 0; i < 8; ++i) bad[anywhere(random)] = static_cast<std::uint8_t>(random());
        if (round % 4 == 0) bad.resize(anywhere(random));
        (void)classifierOf(bad).classify(std::min(shown, bad.size() - 1), "Cancel");
    }
}

TEST(ConstantClassifier, NoImageMeansShapeOnly) {
    const std::vector<std::uint8_t> notPe(64, 'A');
    for (const auto& image : {std::vector<std::uint8_t>{}, notPe}) {
        const auto classifier = classifierOf(image);
        EXPECT_FALSE(classifier.hasImage());
        const auto v = classifier.classify(8, "notepad.exe");
        EXPECT_EQ(v.basis, Basis::NameShape);
        EXPECT_TRUE(v.doNotTranslate);
        EXPECT_EQ(v.evidence, "形状：文件名");
        EXPECT_FALSE(classifier.classify(1000000, "Open the file").doNotTranslate);
    }
}

// Truncated and corrupted images: the classifier never reads outside the file and falls
// back to weaker evidence.
TEST(ConstantClassifier, TruncatedAndCorruptImages) {
    P p = program();
    const std::size_t shown = p.string("Connect");
    p.code({P::push(P::va(shown)), P::pushZero(), P::pushZero(), P::pushZero(), P::pushZero(),
            P::call(p.slot(kMsgBoxByOrdinal))});
    p.versionResource();
    const std::vector<std::uint8_t>& good = p.bytes();

    for (std::size_t size = 0; size < good.size(); size += 37) {
        const std::span<const std::uint8_t> cut(good.data(), size);
        const auto classifier = classifierOf(cut);
        (void)classifier.classify(shown, "Connect");
        (void)classifier.classify(size, "Connect");
        if (size <= P::kTextRaw) {
            EXPECT_EQ(classifier.classify(shown, "Connect").basis, Basis::NameShape);
        }
    }

    std::mt19937 random(7);
    std::uniform_int_distribution<std::size_t> anywhere(0, good.size() - 1), header(0, 0x1FF);
    for (int round = 0; round < 300; ++round) {
        std::vector<std::uint8_t> bad = good;
        for (int i = 0; i < 8; ++i) {
            const std::size_t at = (round % 2 == 0) ? header(random) : anywhere(random);
            bad[at] = static_cast<std::uint8_t>(random());
        }
        const auto classifier = classifierOf(bad);
        (void)classifier.classify(shown, "Connect");
        (void)classifier.classify(P::kRsrcRaw + 0x40, "CompanyName");
    }
}

TEST(ConstantClassifier, DecoderStaysInsideTheCode) {
    std::mt19937 random(11);
    std::vector<std::uint8_t> code(4096);
    for (auto& b : code) b = static_cast<std::uint8_t>(random());
    for (std::size_t end = 0; end <= 16; ++end) {
        const std::span<const std::uint8_t> tail(code.data(), end);
        for (std::size_t pos = 0; pos <= end; ++pos) {
            const auto in = decodeInstruction(tail, pos);
            EXPECT_LE(pos + in.length, end);
        }
    }
    for (std::size_t pos = 0; pos < code.size(); ++pos) {
        EXPECT_LE(pos + decodeInstruction(code, pos).length, code.size());
    }
}
