#include "thh.hpp"

#include <QStackedWidget>

#include "gui_fonts.hpp"

namespace varnelle::gui {

THH::THH(Ui& ui, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint), ui_(ui) {
    setObjectName(QStringLiteral("HH"));
    setWindowTitle(QStringLiteral("字典汉化"));
    setFont(songFontPoints(9));
    setFixedSize(233, 266);
    PageControl1 = new QStackedWidget(this);
    PageControl1->setObjectName(QStringLiteral("PageControl1"));
    PageControl1->setGeometry(0, 0, 233, 266);
    TabSheet1 = new QWidget;
    TabSheet1->setObjectName(QStringLiteral("TabSheet1"));
    TabSheet2 = new QWidget;
    TabSheet2->setObjectName(QStringLiteral("TabSheet2"));
    PageControl1->addWidget(TabSheet1);
    PageControl1->addWidget(TabSheet2);
}

void THH::showOnPage(int page) {
    PageControl1->setCurrentIndex(page);
    exec();
}

}  // namespace varnelle::gui
