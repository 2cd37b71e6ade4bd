#pragma once

#include <QSettings>
#include <QString>
#include <memory>

#include "common/error.hpp"

namespace varnelle {

// The product's one stored setting: the skin file name under the value "Skin".
inline constexpr char kSettingsOrganization[] = "Varnelle";
inline constexpr char kSkinValueName[] = "Skin";

// The product's settings in the platform's native store: the key HKCU\Software\Varnelle on
// Windows, the user's Varnelle.conf in the configuration folder elsewhere.
[[nodiscard]] std::unique_ptr<QSettings> openProductSettings();

// Writes `text` as the "Skin" value and makes sure it reached the store. An empty text
// stores an empty string; it does not remove the value.
[[nodiscard]] Expected<void> regskin(QSettings& settings, const QString& text);

// regskin on the product's own settings.
[[nodiscard]] Expected<void> regskin(const QString& text);

// The stored skin file name; empty when the value is missing or is not a text.
[[nodiscard]] QString storedSkin(const QSettings& settings);

// Makes the settings key exist even when nothing has been stored in it yet, so that a
// first start leaves the key behind with no values.
[[nodiscard]] Expected<void> ensureSettingsKey(QSettings& settings);

}  // namespace varnelle
