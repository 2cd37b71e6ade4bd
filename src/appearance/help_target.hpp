#pragma once

#include <QString>

namespace varnelle {

// "Help.chm" beside the executable.
[[nodiscard]] QString helpFilePath(const QString& programFolder);

// The HTML form of the same help, "help/index.html" beside the executable.
[[nodiscard]] QString helpIndexPath(const QString& programFolder);

// Whether the system has a program registered for compiled HTML help (.chm) files:
// on Windows the ".chm" file type, elsewhere a desktop entry that handles its MIME type.
[[nodiscard]] bool chmViewerRegistered();

// What the help commands open: Help.chm when a viewer for it is registered and the file
// is there, otherwise the HTML index when it is there, otherwise Help.chm anyway (the
// shell then fails quietly, as for any missing help file).
[[nodiscard]] QString helpTarget(const QString& programFolder, bool chmViewer);
[[nodiscard]] QString helpTarget(const QString& programFolder);

// What "在线教程" opens: the tutorial page of the HTML help, or the help itself when the
// HTML pages are not installed.
[[nodiscard]] QString tutorialTarget(const QString& programFolder);

}  // namespace varnelle
