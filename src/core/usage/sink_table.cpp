/*
 * Tells what a VB runtime function or a runtime COM method does with a string argument it
 * receives. runtimeSink scans kEntries for an exact export name. interfaceSink matches an IID and
 * a vtable offset against kInterfaces. Both return the first matching row's SinkInfo. When no row
 * matches they return a default SinkInfo (kind None, empty description), so callers can read None
 * as no evidence. Descriptions are UTF-8 texts returned as views of static strings.
 */
#include "usage/sink_table.hpp"

#include <algorithm>
#include <array>

namespace varnelle::usage {

namespace {

// One row of kEntries: a runtime export name and the role of its string argument.
struct Entry {
    std::string_view function;
    SinkInfo info;
};

// Reasons shown with a verdict. Each is used by several rows, so rows with the same reason share
// one string.
constexpr std::string_view kCompared = "在代码中比较";
constexpr std::string_view kParsed = "在代码中解析";
constexpr std::string_view kRegistry = "注册表名称";
constexpr std::string_view kMember = "后期绑定的成员名";
constexpr std::string_view kProgId = "ProgID";
constexpr std::string_view kFile = "程序或文件名";
constexpr std::string_view kFormat = "格式字符串";
constexpr std::string_view kApi = "Windows API 参数";

// Builds an Identifier sink with description d, the form every name-like consumer row uses.
constexpr SinkInfo id(std::string_view d) {
    return {SinkKind::Identifier, d};
}

// Scanned linearly, so row order matters only if a name appears twice, in which case the first row
// wins. PassThrough and Cleanup rows carry an empty description, since they only pass the string
// on or free it.
constexpr std::array kEntries = {
    Entry{"__vbaStrCmp", id(kCompared)},
    Entry{"__vbaStrComp", id(kCompared)},
    Entry{"__vbaVarTstEq", id(kCompared)},
    Entry{"__vbaVarTstNe", id(kCompared)},
    Entry{"__vbaVarTstGt", id(kCompared)},
    Entry{"__vbaVarTstGe", id(kCompared)},
    Entry{"__vbaVarTstLt", id(kCompared)},
    Entry{"__vbaVarTstLe", id(kCompared)},
    Entry{"__vbaVarCmpEq", id(kCompared)},
    Entry{"__vbaVarCmpNe", id(kCompared)},
    Entry{"__vbaStrLike", id(kCompared)},
    Entry{"__vbaVarLike", id(kCompared)},
    Entry{"__vbaInStr", id(kParsed)},
    Entry{"__vbaInStrVar", id(kParsed)},
    Entry{"rtcInStrRev", id(kParsed)},
    Entry{"rtcReplace", id(kParsed)},
    Entry{"rtcSplit", id(kParsed)},
    Entry{"rtcFilter", id(kParsed)},
    Entry{"rtcLeftCharVar", id(kParsed)},
    Entry{"rtcRightCharVar", id(kParsed)},
    Entry{"rtcMidCharVar", id(kParsed)},
    Entry{"rtcGetSetting", id(kRegistry)},
    Entry{"rtcSaveSetting", id(kRegistry)},
    Entry{"rtcDeleteSetting", id(kRegistry)},
    Entry{"rtcGetAllSettings", id(kRegistry)},
    Entry{"__vbaLateMemCall", id(kMember)},
    Entry{"__vbaLateMemCallLd", id(kMember)},
    Entry{"__vbaLateMemSt", id(kMember)},
    Entry{"__vbaLateMemStAd", id(kMember)},
    Entry{"__vbaVarLateMemCallLd", id(kMember)},
    Entry{"__vbaLateIdCall", id(kMember)},
    Entry{"__vbaLateIdCallLd", id(kMember)},
    Entry{"__vbaLateIdCallSt", id(kMember)},
    Entry{"__vbaLateIdSt", id(kMember)},
    Entry{"__vbaLateIdStAd", id(kMember)},
    Entry{"rtcCreateObject2", id(kProgId)},
    Entry{"rtcGetObject", id(kProgId)},
    Entry{"rtcShell", id(kFile)},
    Entry{"rtcDir", id(kFile)},
    Entry{"__vbaFileOpen", id(kFile)},
    Entry{"rtcKillFiles", id(kFile)},
    Entry{"rtcFileCopy", id(kFile)},
    Entry{"rtcFileLen", id(kFile)},
    Entry{"rtcVarFromFormatVar", id(kFormat)},
    Entry{"rtcBstrFromFormatVar", id(kFormat)},
    Entry{"VarPtr", id(kApi)},
    Entry{"__vbaStrToAnsi", id(kApi)},
    Entry{"rtcMsgBox", {SinkKind::Text, "显示在消息框中"}},
    Entry{"rtcInputBox", {SinkKind::Text, "显示在输入框中"}},
    Entry{"__vbaStrCat", {SinkKind::PassThrough, {}}},
    Entry{"__vbaVarCat", {SinkKind::PassThrough, {}}},
    Entry{"__vbaVarDup", {SinkKind::PassThrough, {}}},
    Entry{"__vbaStrCopy", {SinkKind::PassThrough, {}}},
    Entry{"__vbaStrMove", {SinkKind::PassThrough, {}}},
    Entry{"__vbaVarMove", {SinkKind::PassThrough, {}}},
    Entry{"__vbaVarCopy", {SinkKind::PassThrough, {}}},
    Entry{"__vbaVarAdd", {SinkKind::PassThrough, {}}},  // "+" of strings joins them
    Entry{"__vbaStrVarMove", {SinkKind::PassThrough, {}}},
    Entry{"__vbaStrVarCopy", {SinkKind::PassThrough, {}}},
    Entry{"__vbaStrVarVal", {SinkKind::PassThrough, {}}},
    Entry{"rtcVarStrFromVar", {SinkKind::PassThrough, {}}},
    Entry{"rtcBstrFromAnsi", {SinkKind::PassThrough, {}}},
    Entry{"__vbaStrI4", {SinkKind::PassThrough, {}}},
    Entry{"rtcHexBstrFromVar", {SinkKind::PassThrough, {}}},
    Entry{"__vbaFreeStr", {SinkKind::Cleanup, {}}},
    Entry{"__vbaFreeStrList", {SinkKind::Cleanup, {}}},
    Entry{"__vbaFreeVar", {SinkKind::Cleanup, {}}},
    Entry{"__vbaFreeVarList", {SinkKind::Cleanup, {}}},
    Entry{"__vbaFreeObj", {SinkKind::Cleanup, {}}},
    Entry{"__vbaFreeObjList", {SinkKind::Cleanup, {}}},
};

// Data1 of a GUID as stored: the first four bytes read little-endian, so bytes 78 56 34 12 give
// 0x12345678.
std::uint32_t le32(std::span<const std::uint8_t, 16> b) {
    return static_cast<std::uint32_t>(b[0]) | (static_cast<std::uint32_t>(b[1]) << 8) |
           (static_cast<std::uint32_t>(b[2]) << 16) | (static_cast<std::uint32_t>(b[3]) << 24);
}

// One interface method whose string argument has a known use. A call matches when Data1 under
// data1Mask, the vtable offset and, if checkRest is set, the remaining twelve IID bytes all agree.
struct Interface {
    std::uint32_t data1;
    std::uint32_t data1Mask;            // the intrinsic controls share all but the low 12 bits
    std::array<std::uint8_t, 12> rest;  // Data2, Data3, Data4 as stored
    // When false, only Data1 and the offset are compared and rest is ignored.
    bool checkRest;
    std::uint32_t offset;  // vtable offset of the method
    SinkKind kind;
    std::string_view description;
};

// The twelve bytes after Data1 of three interface IIDs, in stored order, compared against bytes 4
// to 15 of the iid.
constexpr std::array<std::uint8_t, 12> kPropertyBag = {0x93, 0xC9, 0xD1, 0x11, 0xA3, 0xE4,
                                                       0x00, 0xA0, 0xC9, 0x0A, 0xEA, 0x82};
constexpr std::array<std::uint8_t, 12> kErrObject = {0x9F, 0x49, 0x1B, 0x10, 0xBB, 0x78,
                                                     0x00, 0xAA, 0x00, 0x38, 0x3C, 0xBB};
constexpr std::array<std::uint8_t, 12> kIntrinsic = {0x99, 0x66, 0xCF, 0x11, 0xB7, 0x0C,
                                                     0x00, 0xAA, 0x00, 0x60, 0xD3, 0x93};

// Methods of runtime interfaces whose string arguments have a known use.
constexpr std::array kInterfaces = {
    Interface{0x4495AD01, 0xFFFFFFFF, kPropertyBag, true, 0x1C, SinkKind::Identifier,
              "属性包的键（ReadProperty）"},
    Interface{0x4495AD01, 0xFFFFFFFF, kPropertyBag, true, 0x20, SinkKind::Identifier,
              "属性包的键（WriteProperty）"},
    Interface{0xA4C466B8, 0xFFFFFFFF, kErrObject, true, 0x44, SinkKind::Text,
              "错误描述（Err.Raise）"},
    Interface{0x33AD4000, 0xFFFFF000, kIntrinsic, true, 0x1EC, SinkKind::Text, "列表项（AddItem）"},
    Interface{0x33AD4000, 0xFFFFF000, kIntrinsic, true, 0x54, SinkKind::Text, "控件标题"},
    Interface{0xF4D83602, 0xFFFFFFFF, {}, false, 0x88, SinkKind::Text, "列表项文字（SubItems）"},
};

}  // namespace

// Tries the rows in order and returns the first match. A mask of 0xFFFFF000 lets any low twelve
// bits through: Data1 0x33AD4ABC becomes 0x33AD4000 and matches the two rows holding that value,
// which then differ only by offset (0x54 against 0x1EC).
SinkInfo interfaceSink(std::span<const std::uint8_t, 16> iid, std::uint32_t offset) {
    const std::uint32_t data1 = le32(iid);
    for (const Interface& i : kInterfaces) {
        if ((data1 & i.data1Mask) != i.data1 || offset != i.offset) continue;
        // iid.begin() + 4 skips Data1. The fixed-size span guarantees that all twelve compared
        // bytes exist.
        if (i.checkRest && !std::equal(i.rest.begin(), i.rest.end(), iid.begin() + 4)) continue;
        return {i.kind, i.description};
    }
    return {};
}

// The comparison is exact, so a name that differs in case, or an unresolved ordinal import named
// "#<ordinal>", finds no row and gets None.
SinkInfo runtimeSink(std::string_view function) {
    for (const Entry& e : kEntries) {
        if (e.function == function) return e.info;
    }
    return {};
}

}  // namespace varnelle::usage
