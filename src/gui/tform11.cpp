/*
 * Shows the add-character balance check: a three-column list of module, growth sum and give-up sum
 * built from the ASCII table rows by balanceList, with an icon on each line marking whether that
 * line balances. fill() can be called again before each showing, since it clears the list before
 * rebuilding it.
 */
#include "tform11.hpp"

#include <QHeaderView>
#include <QPushButton>
#include <QTreeWidget>

#include "edit/balance.hpp"
#include "gui_fonts.hpp"
#include "icons.hpp"
#include "text/code_page.hpp"

namespace varnelle::gui {

TForm11::TForm11(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint) {
    setObjectName(QStringLiteral("Form11"));
    setWindowTitle(QStringLiteral("加字检查"));
    setFont(songFontPoints(9));
    setFixedSize(177, 149);

    ListView1 = new QTreeWidget(this);
    ListView1->setObjectName(QStringLiteral("ListView1"));
    ListView1->setGeometry(0, 0, 177, 121);
    ListView1->setRootIsDecorated(false);
    ListView1->setHeaderLabels({QStringLiteral("模块"), QStringLiteral("加字"), QStringLiteral("减字")});
    ListView1->header()->setSectionsClickable(false);
    ListView1->setColumnWidth(0, 40);
    ListView1->setColumnWidth(1, 55);
    ListView1->setColumnWidth(2, 55);

    Button2 = new QPushButton(QStringLiteral("关闭"), this);
    Button2->setObjectName(QStringLiteral("Button2"));
    Button2->setGeometry(51, 124, 75, 23);
    connect(Button2, &QPushButton::clicked, this, &QDialog::accept);
}

bool TForm11::fill(std::span<const AsciiEntry> rows) {
    ListView1->clear();
    const auto lines = balanceList(rows);
    for (const BalanceLine& line : lines) {
        // A line with a form name shows that name, decoded lossily from its code page to UTF-16; a
        // line without one shows its numeric block instead.
        const QString block = line.form.empty() ? QString::number(line.block)
                                                : QString::fromStdU16String(CodePage::toUtf16Lossy(line.form));
        auto* item = new QTreeWidgetItem(ListView1, {block, QString::number(line.growth),
                                                     QString::number(line.giveUp)});
        item->setIcon(0, balanceImage(line.balanced()));
    }
    // The caller can use false to skip showing an empty list.
    return !lines.empty();
}

}  // namespace varnelle::gui
