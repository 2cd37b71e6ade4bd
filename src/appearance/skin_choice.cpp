/*
 * Finds a menu item's choice by exact, case-sensitive name comparison in menu order, and turns a
 * choice's file name into the stored value.
 */
#include "appearance/skin_choice.hpp"

namespace varnelle {

std::optional<SkinChoice> skinChoiceForItem(const QString& objectName) {
    for (const SkinChoice& choice : kSkinChoices) {
        if (objectName == QLatin1StringView(choice.item.data(), choice.item.size())) {
            return choice;
        }
    }
    return std::nullopt;
}

QString skinValue(const SkinChoice& choice) {
    return QString::fromUtf8(choice.file.data(), static_cast<qsizetype>(choice.file.size()));
}

}  // namespace varnelle
