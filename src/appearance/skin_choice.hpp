#pragma once

#include <QString>
#include <array>
#include <optional>
#include <string_view>

namespace varnelle {

// One item of the "选择界面" submenu: the menu item's name, its caption and the skin file
// name it stores in the "Skin" setting (empty for the platform's standard look).
struct SkinChoice {
    std::string_view item;
    std::string_view caption;  // UTF-8
    std::string_view file;
};

// The seven items in menu order. The menu order and the file numbers differ on purpose:
// the first item, "XP界面", is skin6.skn, and "灰色动力" is skin5.skn.
inline constexpr std::array<SkinChoice, 7> kSkinChoices{{
    {"skin51", "XP界面", "skin6.skn"},
    {"skin11", "灰色淡雅", "skin1.skn"},
    {"skin21", "黄金太阳", "skin2.skn"},
    {"skin31", "蓝色魅力", "skin3.skn"},
    {"skin41", "金属质感", "skin4.skn"},
    {"skin52", "灰色动力", "skin5.skn"},
    {"windows1", "标准windows", ""},
}};

// The choice behind a menu item's objectName, or nothing for a name that is not one of them.
[[nodiscard]] std::optional<SkinChoice> skinChoiceForItem(const QString& objectName);

// The value a choice stores ("skin6.skn", ..., or the empty string).
[[nodiscard]] QString skinValue(const SkinChoice& choice);

}  // namespace varnelle
