#include "appearance/skin_settings.hpp"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMetaType>
#include <QVariant>

namespace varnelle {
namespace {

QString describeStatus(QSettings::Status status) {
    switch (status) {
        case QSettings::AccessError:
            return QStringLiteral("无法写入设置（没有访问权限）");
        case QSettings::FormatError:
            return QStringLiteral("设置文件的格式有误");
        case QSettings::NoError:
            break;
    }
    return {};
}

}  // namespace

std::unique_ptr<QSettings> openProductSettings() {
#ifdef Q_OS_WIN
    // The organisation/application form would add a sub-key; the key itself is wanted.
    return std::make_unique<QSettings>(QStringLiteral("HKEY_CURRENT_USER\\Software\\Varnelle"),
                                       QSettings::NativeFormat);
#else
    return std::make_unique<QSettings>(QSettings::NativeFormat, QSettings::UserScope,
                                       QString::fromLatin1(kSettingsOrganization), QString());
#endif
}

Expected<void> regskin(QSettings& settings, const QString& text) {
    // A null QString would be stored as an invalid value; an empty one is what is meant.
    settings.setValue(QString::fromLatin1(kSkinValueName),
                      text.isNull() ? QStringLiteral("") : text);
    settings.sync();
    if (settings.status() != QSettings::NoError) {
        return fail(Error::Code::Io, describeStatus(settings.status()).toStdString(),
                    settings.fileName().toStdString());
    }
    return {};
}

Expected<void> regskin(const QString& text) {
    auto settings = openProductSettings();
    return regskin(*settings, text);
}

QString storedSkin(const QSettings& settings) {
    const QVariant value = settings.value(QString::fromLatin1(kSkinValueName));
    if (value.typeId() != QMetaType::QString) return {};
    return value.toString();
}

Expected<void> ensureSettingsKey(QSettings& settings) {
#ifdef Q_OS_WIN
    // Opening the registry key for writing already created it.
    (void)settings;
    return {};
#else
    // Elsewhere the key is a file, which QSettings only writes once it holds a value.
    const QString path = settings.fileName();
    if (path.isEmpty() || QFileInfo::exists(path)) return {};
    if (!QDir().mkpath(QFileInfo(path).absolutePath())) {
        return fail(Error::Code::Io, "无法建立设置文件夹", path.toStdString());
    }
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly) && !QFileInfo::exists(path)) {
        return fail(Error::Code::Io, file.errorString().toStdString(), path.toStdString());
    }
    return {};
#endif
}

}  // namespace varnelle
