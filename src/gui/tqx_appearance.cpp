// The main window's appearance commands: skins, help, the tutorial and the web links.
#include <QAction>
#include <QCoreApplication>
#include <QLabel>

#include "appearance/help_target.hpp"
#include "appearance/links.hpp"
#include "appearance/shell_open.hpp"
#include "appearance/skin_data.hpp"
#include "appearance/skin_menu.hpp"
#include "appearance/skin_startup.hpp"
#include "tqx.hpp"
#include "ui.hpp"

namespace varnelle::gui {

namespace {

QString programFolder() { return QCoreApplication::applicationDirPath(); }

}  // namespace

void TQX::connectAppearance() {
    shellOpen = [](const QString& target) { return ShellOpen(target); };
    const SkinMenuUi skinUi{
        [this](const QString& text) { ui_.inform(this, text); },
        [this](const Error& e) { ui_.error(this, QString::fromStdString(e.describe())); },
    };
    for (QAction* item : {skin51, skin11, skin21, skin31, skin41, skin52, windows1}) {
        connect(item, &QAction::triggered, this, [item, skinUi] { chooseSkin(item->objectName(), skinUi); });
    }
}

void TQX::useStoredSkin() {
    SkinData1 = new SkinData(this);
    SkinData1->setObjectName(QStringLiteral("SkinData1"));
    auto startup = std::make_shared<SkinStartup>(*SkinData1, programFolder());
    applyStoredSkin = [startup] { startup->activate(); };
}

// Help: Help.chm where a viewer for it is registered, else the HTML pages.
void TQX::ToolButton10Click() { shellOpen(helpTarget(programFolder())); }

// The tutorial is a page of the local help.
void TQX::BitBtn5Click() { shellOpen(tutorialTarget(programFolder())); }

bool TQX::linkClicked(QObject* label) {
    if (label == Label19) {
        ToolButton10Click();
    } else if (label == Label16) {
        shellOpen(QString::fromUtf8(kHomePageUrl));
    } else if (label == Label17) {
        shellOpen(QString::fromUtf8(kFeedbackMailUrl));
    } else if (label == Label20) {
        shellOpen(QString::fromUtf8(kCommunityUrl));
    } else {
        return false;
    }
    return true;
}

}  // namespace varnelle::gui
