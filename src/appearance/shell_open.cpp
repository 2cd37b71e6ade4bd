/*
 * Turns a path or address into a ShellAction and then carries it out. planShellOpen only decides.
 * ShellOpen looks up Wine on the PATH (an empty path on Windows) and then either starts the
 * program detached or hands the URL to the desktop.
 */
#include "appearance/shell_open.hpp"

#include <QDesktopServices>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>

namespace varnelle {
namespace {

#if !defined(Q_OS_WIN)
bool isWindowsBinary(const QFileInfo& file) {
    const QString suffix = file.suffix().toLower();
    return suffix == u"exe" || suffix == u"dll" || suffix == u"ocx";
}
#endif

}  // namespace

ShellAction planShellOpen(const QString& target, const QString& winePath) {
    const QUrl asUrl(target, QUrl::StrictMode);
    // A one-letter scheme is a drive letter ("C:\..."), not an address.
    if (asUrl.isValid() && asUrl.scheme().size() > 1 && !asUrl.isLocalFile()) {
        return {.kind = ShellAction::Kind::OpenUrl, .url = asUrl};
    }
    const QString path = asUrl.isLocalFile() ? asUrl.toLocalFile() : target;
    const QFileInfo file(path);
#if !defined(Q_OS_WIN)
    // "Tool.EXE" lower-cases to "exe" and runs as wine with its absolute path, in its own folder.
    if (isWindowsBinary(file) && !winePath.isEmpty()) {
        return {.kind = ShellAction::Kind::StartProgram,
                .program = winePath,
                .arguments = {file.absoluteFilePath()},
                .workingFolder = file.absolutePath()};
    }
#else
    (void)winePath;
#endif
    // A relative path is made absolute against the current directory.
    return {.kind = ShellAction::Kind::OpenUrl,
            .url = QUrl::fromLocalFile(file.absoluteFilePath())};
}

bool ShellOpen(const QString& target) {
#if defined(Q_OS_WIN)
    const QString wine;
#else
    const QString wine = QStandardPaths::findExecutable(QStringLiteral("wine"));
#endif
    const ShellAction action = planShellOpen(target, wine);
    if (action.kind == ShellAction::Kind::StartProgram) {
        return QProcess::startDetached(action.program, action.arguments, action.workingFolder);
    }
    return QDesktopServices::openUrl(action.url);
}

}  // namespace varnelle
