#include "workbench.hpp"

#include <QFileInfo>

#include "tabout_box.hpp"
#include "tdig.hpp"
#include "tform11.hpp"
#include "tform6.hpp"
#include "tform9.hpp"
#include "thh.hpp"
#include "tqx.hpp"
#include "tth.hpp"

namespace varnelle::gui {

Workbench::Workbench(Ui& ui) {
    // The dialogs belong to the main window, which deletes them with itself.
    auto& w = windows_;
    w.QX = new TQX(ui);
    w.DIG = new TDIG(ui, w.QX);
    w.TH = new TTH(ui, w.QX);
    w.AboutBox = new TAboutBox(w.QX);
    w.Form9 = new TForm9(ui, w.QX);
    w.HH = new THH(ui, w.QX);
    w.Form6 = new TForm6(ui, w.QX);
    w.Form11 = new TForm11(w.QX);
    for (QWidget* win : std::initializer_list<QWidget*>{w.QX, w.DIG, w.TH, w.AboutBox, w.Form9, w.HH, w.Form6,
                                                        w.Form11}) {
        creationOrder_ << win->objectName();
    }

    w.QX->setWindows(w);
    w.DIG->setWindows(w);
    w.TH->setWindows(w);
    w.Form9->setWindows(w);
    w.HH->setWindows(w);
    w.Form6->setWindows(w);

    // While a scan fills the tables, no second target can be opened into them.
    QObject::connect(w.Form9, &TForm9::scanStarted, w.QX, [w] {
        w.QX->setOpenEnabled(false);
        w.DIG->setOpenEnabled(false);
    });
    QObject::connect(w.Form9, &TForm9::scanFinished, w.QX, [w] {
        w.QX->setOpenEnabled(true);
        w.DIG->setOpenEnabled(true);
    });
}

Workbench::~Workbench() {
    windows_.Form9->stopScanAndWait();
    delete windows_.QX;
}

void Workbench::openTarget(const QString& path) {
    windows_.DIG->choose(QFileInfo(path).absoluteFilePath());
    windows_.DIG->BitBtn1Click();
}

}  // namespace varnelle::gui
