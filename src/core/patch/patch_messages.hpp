#pragma once

#include <string_view>

namespace varnelle::PatchMessages {

// The patcher's own messages (UTF-8). Core hands them to the front ends as events or
// values; it never prints them.
inline constexpr std::string_view kTargetMissingAtStart = "找不到要提取的文件";
inline constexpr std::string_view kTargetMissing = "找不到要提取的文件!";
inline constexpr std::string_view kNoFonts = "未发现有可以调整的字体标志！";
inline constexpr std::string_view kNoSignature = "调整失败！";
inline constexpr std::string_view kWorkingCopyMissing = "文件不完整，请进行普通字串替换!";
inline constexpr std::string_view kCannotCreatePatched = "建立目标文件时发生错误";
inline constexpr std::string_view kCheckDiskSpace = "请检查磁盘空间！";
inline constexpr std::string_view kDone = "替换完成！";
inline constexpr std::string_view kBackupMissing = "找不到要还原的文件!";
inline constexpr std::string_view kRestored = "还原成功!";

// Status texts of the progress window while each pass runs.
inline constexpr std::string_view kStatusAscii = "进行ASCII替换...";
inline constexpr std::string_view kStatusUnicode = "进行Unicode替换...";
inline constexpr std::string_view kStatusFonts = "进行字体调整...";
inline constexpr std::string_view kStatusAddChar = "正在进行加字调整...";
inline constexpr std::string_view kStatusControls = "写入控件的位置和大小...";

}  // namespace varnelle::PatchMessages
