#include "usage/sink_table.hpp"

#include <array>

namespace varnelle::usage {

namespace {

struct Entry {
    std::string_view function;
    SinkInfo info;
};

constexpr std::string_view kCompared = "compared in code";
constexpr std::string_view kParsed = "parsed in code";
constexpr std::string_view kRegistry = "registry name";
constexpr std::string_view kMember = "late-bound member name";
constexpr std::string_view kProgId = "ProgID";
constexpr std::string_view kFile = "program or file name";
constexpr std::string_view kFormat = "format string";
constexpr std::string_view kApi = "Windows API argument";

constexpr SinkInfo id(std::string_view d) {
    return {SinkKind::Identifier, d};
}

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
    Entry{"rtcMsgBox", {SinkKind::Text, "shown in a message box"}},
    Entry{"rtcInputBox", {SinkKind::Text, "shown in an input box"}},
    Entry{"__vbaStrCat", {SinkKind::PassThrough, {}}},
    Entry{"__vbaVarCat", {SinkKind::PassThrough, {}}},
    Entry{"__vbaVarDup", {SinkKind::PassThrough, {}}},
    Entry{"__vbaStrCopy", {SinkKind::PassThrough, {}}},
    Entry{"__vbaStrMove", {SinkKind::PassThrough, {}}},
    Entry{"__vbaVarMove", {SinkKind::PassThrough, {}}},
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

}  // namespace

SinkInfo runtimeSink(std::string_view function) {
    for (const Entry& e : kEntries) {
        if (e.function == function) return e.info;
    }
    return {};
}

}  // namespace varnelle::usage
