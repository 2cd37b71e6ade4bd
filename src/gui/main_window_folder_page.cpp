// The folder page seen from the main window: it shows the opened target's folder.
#include <QStackedWidget>

#include "folder_page.hpp"
#include "main_window.hpp"
#include "prompts.hpp"
#include "qt_text.hpp"

namespace varnelle::gui {

void MainWindow::showFolderPage() {
    setPageCommands(false);
    // The folder of the opened target (the one the tables were scanned from).
    const auto paths = project_.paths();
    const QString folder = paths ? fromPath(paths->targetFolder()) : QString();
    if (!folderPage_->showFolder(folder)) {
        prompts_.error(this, QStringLiteral("打开目录时出错"));
        return;
    }
    pageStack_->setCurrentWidget(folderPage_);
    folderPage_->setColumnWidths();
}

}  // namespace varnelle::gui
