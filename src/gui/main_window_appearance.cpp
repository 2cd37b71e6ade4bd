// The main window's appearance commands: skins, help, the tutorial and the web links.
#include <QAction>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QMenu>

#include "appearance/help_target.hpp"
#include "appearance/links.hpp"
#include "appearance/shell_open.hpp"
#include "appearance/skin_data.hpp"
#include "appearance/skin_menu.hpp"
#include "appearance/skin_startup.hpp"
#include "help_window.hpp"
#include "info_panel.hpp"
#include "main_window.hpp"
#include "prompts.hpp"
#include "qt_text.hpp"

namespace varnelle::gui {

namespace {

QString programFolder() {
    return QCoreApplication::applicationDirPath();
}

}  // namespace

void MainWindow::connectAppearance() {
    shellOpen = [](const QString& target) { return ShellOpen(target); };
    const SkinMenuUi skinUi{
        [this](const QString& text) { prompts_.inform(this, text); },
        [this](const Error& e) { prompts_.error(this, fromUtf8(e.describe())); },
    };
    for (QAction* item : skinMenu_->actions()) {
        connect(item, &QAction::triggered, this,
                [item, skinUi] { chooseSkin(item->objectName(), skinUi); });
    }
    // The newcomer guide's links.
    connect(infoPanel_, &InfoPanel::tutorialRequested, this, &MainWindow::showHelp);
    connect(infoPanel_, &InfoPanel::communityRequested, this,
            [this] { openAddress(fromUtf8(kCommunityUrl)); });
}

void MainWindow::useStoredSkin() {
    skinData_ = new SkinData(this);
    skinData_->setObjectName(QStringLiteral("SkinData1"));
    auto startup = std::make_shared<SkinStartup>(*skinData_, programFolder());
    applyStoredSkin = [startup] { startup->activate(); };
}

// Help.chm where a viewer for it is registered, else the HTML pages; the pages in the
// workbench's own window where the system cannot show them.
void MainWindow::showHelp() {
    if (!shellOpen(helpTarget(programFolder()))) showHelpPage(helpIndexPath(programFolder()));
}

// The tutorial is a page of the local help.
void MainWindow::showTutorial() {
    const QString target = tutorialTarget(programFolder());
    if (shellOpen(target)) return;
    showHelpPage(target.endsWith(QStringLiteral(".html")) ? target
                                                          : helpIndexPath(programFolder()));
}

// An address the system could not open is shown to the user, and the local help instead.
void MainWindow::openAddress(const QString& address) {
    if (shellOpen(address)) return;
    prompts_.inform(
        this,
        QStringLiteral("无法打开：\n%1\n\n这台电脑上没有能打开它的程序，下面显示本机的使用帮助。")
            .arg(address));
    showHelpPage(helpIndexPath(programFolder()));
}

void MainWindow::showHelpPage(const QString& page) {
    if (!QFileInfo::exists(page)) {
        prompts_.error(this,
                       QStringLiteral("找不到帮助文件：\n%1").arg(QDir::toNativeSeparators(page)));
        return;
    }
    if (!helpWindow_) helpWindow_ = new HelpWindow(this);
    helpWindow_->showPage(page);
}

bool MainWindow::linkClicked(QObject* label) {
    if (label == homePageLink_) {
        openAddress(fromUtf8(kHomePageUrl));
    } else if (label == feedbackLink_) {
        openAddress(fromUtf8(kFeedbackMailUrl));
    } else {
        return false;
    }
    return true;
}

}  // namespace varnelle::gui
