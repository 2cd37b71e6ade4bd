#pragma once

#include <QString>
#include <QStringList>
#include <QUrl>

namespace varnelle {

// What opening a file or address amounts to on this system.
struct ShellAction {
    enum class Kind { OpenUrl, StartProgram };
    Kind kind = Kind::OpenUrl;
    QUrl url;               // OpenUrl: the address or the file handed to the desktop
    QString program;        // StartProgram: the program started ...
    QStringList arguments;  // ... with these arguments, passed as they are, never to a shell
    QString workingFolder;  // StartProgram: the folder of the started file
};

// Decides how `target` (a local path or an address such as https:// or mailto:) is opened.
// Windows programs and libraries (.exe, .dll, .ocx) are started under Wine on other
// systems when `winePath` names it; everything else goes to the desktop's default handler.
[[nodiscard]] ShellAction planShellOpen(const QString& target, const QString& winePath);

// Opens `target` like the shell's "open" verb. Returns whether it could be handed over;
// callers that follow the shell's way ignore the result.
bool ShellOpen(const QString& target);

}  // namespace varnelle
