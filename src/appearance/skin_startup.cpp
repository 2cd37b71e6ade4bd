#include "appearance/skin_startup.hpp"

#include <QDir>

#include "appearance/skin_data.hpp"
#include "appearance/skin_settings.hpp"

namespace varnelle {

QString skinFolder(const QString& programFolder) {
    return QDir(programFolder).filePath(QStringLiteral("skin"));
}

SkinStartup::SkinStartup(SkinData& skin, QString programFolder, SettingsSource settings)
    : skin_(skin), programFolder_(std::move(programFolder)), settings_(std::move(settings)) {
    if (!settings_) settings_ = [] { return openProductSettings(); };
}

bool SkinStartup::activate() {
    if (done_) return false;
    done_ = true;
    auto settings = settings_();
    // A store that cannot be created only means no choice is remembered; the look then
    // stays the platform's and the start goes on.
    (void)ensureSettingsKey(*settings);
    const QString chosen = storedSkin(*settings);
    if (chosen.isEmpty()) {
        skin_.setActive(false);
    } else {
        // Whether the file exists is the skin's matter: a missing one leaves the look.
        skin_.setSkinFile(skinFolder(programFolder_) + QLatin1Char('/') + chosen);
    }
    return true;
}

}  // namespace varnelle
