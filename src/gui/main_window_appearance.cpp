// The main window's appearance commands: skins, help, the tutorial and the web links.
#include <QAction>
#include <QCoreApplication>
#include <QLabel>
#include <QMenu>

#include "appearance/help_target.hpp"
#include "appearance/links.hpp"
#include "appearance/shell_open.hpp"
#include "appearance/skin_data.hpp"
#include "appearance/skin_menu.hpp"
#include "appearance/skin_startup.hpp"
#include "main_window.hpp"
#include "qt_text.hpp"
#include "ui.hpp"

namespace varnelle::gui {

namespace {

QString programFolder() {
    return QCoreApplication::applicationDirPath();
}

}  // namespace

void MainWindow::connectAppearance() {
    shellOpen = [](const QString& target) { return ShellOpen(target); };
    const SkinMenuUi skinUi{
        [this](const QString& text) { ui_.inform(this, text); },
        [this](const Error& e) { ui_.error(this, fromUtf8(e.describe())); },
    };
    for (QAction* item : skinMenu_->actions()) {
        connect(item, &QAction::triggered, this,
                [item, skinUi] { chooseSkin(item->objectName(), skinUi); });
    }
}

void MainWindow::useStoredSkin() {
    skinData_ = new SkinData(this);
    skinData_->setObjectName(QStringLiteral("SkinData1"));
    auto startup = std::make_shared<SkinStartup>(*skinData_, programFolder());
    applyStoredSkin = [startup] { startup->activate(); };
}

// Help.chm where a viewer for it is registered, else the HTML pages.
void MainWindow::showHelp() {
    shellOpen(helpTarget(programFolder()));
}

// The tutorial is a page of the local help.
void MainWindow::showTutorial() {
    shellOpen(tutorialTarget(programFolder()));
}

bool MainWindow::linkClicked(QObject* label) {
    if (label == tutorialLink_) {
        showHelp();
    } else if (label == homePageLink_) {
        shellOpen(fromUtf8(kHomePageUrl));
    } else if (label == feedbackLink_) {
        shellOpen(fromUtf8(kFeedbackMailUrl));
    } else if (label == communityLink_) {
        shellOpen(fromUtf8(kCommunityUrl));
    } else {
        return false;
    }
    return true;
}

}  // namespace varnelle::gui
