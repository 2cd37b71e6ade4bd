#pragma once

#include <QSettings>
#include <QString>
#include <functional>
#include <memory>

namespace varnelle {

class SkinData;

// The folder beside the executable that holds the skin files.
[[nodiscard]] QString skinFolder(const QString& programFolder);

// Applies the stored skin when the main window becomes active for the first time; later
// activations change nothing, so a skin chosen from the menu waits for the next start.
class SkinStartup {
  public:
    using SettingsSource = std::function<std::unique_ptr<QSettings>()>;

    // `settings` opens the store to read from; by default the product's own settings.
    SkinStartup(SkinData& skin, QString programFolder, SettingsSource settings = {});

    // Call from the main window's activation. Returns true on the activation that applied
    // the stored choice, false on every later one.
    bool activate();

    [[nodiscard]] bool done() const { return done_; }

  private:
    SkinData& skin_;
    QString programFolder_;
    SettingsSource settings_;
    bool done_ = false;
};

}  // namespace varnelle
