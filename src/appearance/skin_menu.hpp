#pragma once

#include <QString>
#include <functional>

#include "common/error.hpp"

class QSettings;

namespace varnelle {

// How a skin choice talks to the user: `inform` shows a plain message box with an OK
// button, `error` shows the application's generic error message for a failure.
struct SkinMenuUi {
    std::function<void(const QString&)> inform;
    std::function<void(const Error&)> error;
};

// The confirmation shown after any of the seven choices was stored.
inline constexpr char kSkinStoredMessage[] = "设置成功，重新启动生效!";

// The handler of the items skin51 ... windows1 of "选择界面": stores the item's skin through
// regskin and confirms it, or reports the failed write. Returns whether the choice was
// stored; a name that is not one of the seven items does nothing.
bool chooseSkin(const QString& itemName, const SkinMenuUi& ui);

// The same on a given settings store (used by the tests).
bool chooseSkin(const QString& itemName, QSettings& settings, const SkinMenuUi& ui);

}  // namespace varnelle
