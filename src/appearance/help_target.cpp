/*
 * Decides which file the help commands open. The two path helpers join fixed names onto the
 * program folder. chmViewerRegistered looks for a viewer of the .chm file type: in the registry on
 * Windows, and elsewhere in desktop entries under the applications folders. helpTarget combines
 * that answer with file-existence checks, and tutorialTarget tries the tutorial page before
 * falling back to helpTarget. Nothing is cached, so each call queries the registry or file system
 * again.
 */
#include "appearance/help_target.hpp"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QStandardPaths>

#include "appearance/links.hpp"

namespace varnelle {
namespace {

#if !defined(Q_OS_WIN)
// The names under which desktop entries announce that they open .chm files.
bool handlesChm(QByteArrayView mimeTypes) {
    // A trailing ";" yields an empty last element, which matches none of the three types.
    for (const QByteArray& type : mimeTypes.toByteArray().trimmed().split(';')) {
        const QByteArray t = type.trimmed();
        if (t == "application/vnd.ms-htmlhelp" || t == "application/x-chm" ||
            t == "application/chm") {
            return true;
        }
    }
    return false;
}

bool desktopEntryOpensChm(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) return false;
    bool inEntry = false;
    bool opensChm = false;
    bool hidden = false;
    while (!file.atEnd()) {
        const QByteArray line = file.readLine().trimmed();
        // Each group header switches reading on or off, so keys in other groups such as desktop
        // actions are ignored.
        if (line.startsWith('[')) {
            inEntry = line == "[Desktop Entry]";
            continue;
        }
        if (!inEntry) continue;
        // sliced(9) skips the nine characters of "MimeType="; a later MimeType line in the same
        // group replaces the earlier answer.
        if (line.startsWith("MimeType=")) opensChm = handlesChm(QByteArrayView(line).sliced(9));
        if (line == "Hidden=true") hidden = true;
    }
    // A hidden entry counts as removed, as the desktop entry specification defines.
    return opensChm && !hidden;
}
#endif

}  // namespace

QString helpFilePath(const QString& programFolder) {
    return QDir(programFolder).filePath(QStringLiteral("Help.chm"));
}

QString helpIndexPath(const QString& programFolder) {
    return QDir(programFolder).filePath(QStringLiteral("help/index.html"));
}

bool chmViewerRegistered() {
#if defined(Q_OS_WIN)
    const QSettings type(QStringLiteral("HKEY_CLASSES_ROOT\\.chm"), QSettings::NativeFormat);
    // The default value of the extension key is empty when no file type is associated with .chm.
    return !type.value(QStringLiteral("Default")).toString().isEmpty();
#else
    for (const QString& folder :
         QStandardPaths::standardLocations(QStandardPaths::ApplicationsLocation)) {
        QDirIterator it(folder, {QStringLiteral("*.desktop")}, QDir::Files,
                        QDirIterator::Subdirectories);
        while (it.hasNext()) {
            // The first matching entry in any subfolder ends the search.
            if (desktopEntryOpensChm(it.next())) return true;
        }
    }
    return false;
#endif
}

QString helpTarget(const QString& programFolder, bool chmViewer) {
    const QString chm = helpFilePath(programFolder);
    if (chmViewer && QFileInfo::exists(chm)) return chm;
    const QString index = helpIndexPath(programFolder);
    if (QFileInfo::exists(index)) return index;
    // Help.chm is returned even when missing.
    return chm;
}

QString helpTarget(const QString& programFolder) {
    return helpTarget(programFolder, chmViewerRegistered());
}

QString tutorialTarget(const QString& programFolder) {
    const QString page = QDir(programFolder).filePath(QString::fromLatin1(kTutorialPage));
    return QFileInfo::exists(page) ? page : helpTarget(programFolder);
}

}  // namespace varnelle
