/*
 * Both chooseSkin overloads map the item name to a choice, store its file name through regskin and
 * hand the outcome to finish. finish reports through whichever callback is set and returns
 * success.
 */
#include "appearance/skin_menu.hpp"

#include "appearance/skin_choice.hpp"
#include "appearance/skin_settings.hpp"

namespace varnelle {
namespace {

bool finish(const Expected<void>& stored, const SkinMenuUi& ui) {
    if (!stored) {
        if (ui.error) ui.error(stored.error());
        return false;
    }
    if (ui.inform) ui.inform(QString::fromUtf8(kSkinStoredMessage));
    return true;
}

}  // namespace

bool chooseSkin(const QString& itemName, const SkinMenuUi& ui) {
    const auto choice = skinChoiceForItem(itemName);
    // An unknown name returns false before anything is written or shown.
    if (!choice) return false;
    return finish(regskin(skinValue(*choice)), ui);
}

bool chooseSkin(const QString& itemName, QSettings& settings, const SkinMenuUi& ui) {
    const auto choice = skinChoiceForItem(itemName);
    if (!choice) return false;
    return finish(regskin(settings, skinValue(*choice)), ui);
}

}  // namespace varnelle
