#pragma once

#include <QObject>
#include <QString>

namespace varnelle {

// Draws every window of the application from a skin file. A skin file is a Qt style sheet;
// loading one applies it to the whole application at once, so dialogs created later get
// the same look. Setting `Active` to false returns every window to the platform's style.
class SkinData : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString SkinFile READ skinFile WRITE setSkinFile)
    Q_PROPERTY(bool Active READ active WRITE setActive)

  public:
    explicit SkinData(QObject* parent = nullptr);

    [[nodiscard]] QString skinFile() const { return skinFile_; }
    [[nodiscard]] bool active() const { return active_; }

    // Loads the skin at `path` and applies it. A file that is missing or cannot be read
    // leaves the current look as it is.
    void setSkinFile(const QString& path);
    void setActive(bool active);

    // Same as setSkinFile, telling whether the skin was applied.
    bool loadSkin(const QString& path);

    // The style sheet text of the skin in use, empty when none is loaded.
    [[nodiscard]] QString styleSheet() const { return sheet_; }

  private:
    void apply();

    QString skinFile_;
    QString sheet_;
    QString platformStyle_;
    bool active_ = true;
};

}  // namespace varnelle
