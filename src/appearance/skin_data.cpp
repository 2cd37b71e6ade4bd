#include "appearance/skin_data.hpp"

#include <QApplication>
#include <QFile>
#include <QStyle>
#include <QStyleFactory>

// The images the skins refer to (arrows, check marks) live in a resource of this library.
static void initSkinImages() {
    Q_INIT_RESOURCE(skin_images);
}

namespace varnelle {
namespace {

// Skin files are small style sheets; anything far larger is not one.
constexpr qint64 kMaxSkinBytes = 1 << 20;

// Skins are drawn over Fusion, which honours every style-sheet rule the same way on
// every platform, so a skin looks alike wherever the workbench runs.
constexpr char kSkinBaseStyle[] = "Fusion";

}  // namespace

SkinData::SkinData(QObject* parent) : QObject(parent) {
    initSkinImages();
    if (qApp != nullptr && qApp->style() != nullptr) platformStyle_ = qApp->style()->name();
}

void SkinData::setSkinFile(const QString& path) {
    loadSkin(path);
}

bool SkinData::loadSkin(const QString& path) {
    QFile file(path);
    if (path.isEmpty() || !file.open(QIODevice::ReadOnly) || file.size() > kMaxSkinBytes) {
        return false;
    }
    const QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError) return false;
    skinFile_ = path;
    sheet_ = QString::fromUtf8(bytes);
    active_ = true;
    apply();
    return true;
}

void SkinData::setActive(bool active) {
    if (active_ == active) return;
    active_ = active;
    apply();
}

void SkinData::apply() {
    if (qApp == nullptr) return;
    if (active_ && !sheet_.isEmpty()) {
        if (qApp->style()->name().compare(QLatin1StringView(kSkinBaseStyle), Qt::CaseInsensitive) !=
            0) {
            QApplication::setStyle(QStyleFactory::create(QString::fromLatin1(kSkinBaseStyle)));
        }
        qApp->setStyleSheet(sheet_);
        return;
    }
    qApp->setStyleSheet(QString());
    if (!platformStyle_.isEmpty() &&
        qApp->style()->name().compare(platformStyle_, Qt::CaseInsensitive) != 0) {
        QApplication::setStyle(platformStyle_);
    }
}

}  // namespace varnelle
