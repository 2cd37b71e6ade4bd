#include "balance_list_dialog.hpp"

#include <QHeaderView>
#include <QPushButton>
#include <QTreeWidget>

#include "edit/balance.hpp"
#include "gui_fonts.hpp"
#include "icons.hpp"
#include "qt_text.hpp"

namespace varnelle::gui {

BalanceListDialog::BalanceListDialog(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                          Qt::WindowCloseButtonHint) {
    setObjectName(QStringLiteral("Form11"));
    setWindowTitle(QStringLiteral("加字检查"));
    setFont(songFontPoints(9));
    setFixedSize(177, 149);

    list_ = new QTreeWidget(this);
    list_->setObjectName(QStringLiteral("ListView1"));
    list_->setGeometry(0, 0, 177, 121);
    list_->setRootIsDecorated(false);
    list_->setHeaderLabels(
        {QStringLiteral("模块"), QStringLiteral("加字"), QStringLiteral("减字")});
    list_->header()->setSectionsClickable(false);
    list_->setColumnWidth(0, 40);
    list_->setColumnWidth(1, 55);
    list_->setColumnWidth(2, 55);

    closeButton_ = new QPushButton(QStringLiteral("关闭"), this);
    closeButton_->setObjectName(QStringLiteral("Button2"));
    closeButton_->setGeometry(51, 124, 75, 23);
    connect(closeButton_, &QPushButton::clicked, this, &QDialog::accept);
}

bool BalanceListDialog::fill(std::span<const AsciiEntry> rows, bool formsMayMove) {
    list_->clear();
    const auto lines = balanceList(rows);
    for (const BalanceLine& line : lines) {
        // A grown form that may move needs no donors: it is rebuilt where there is room.
        const bool moves = formsMayMove && !line.form.empty() && line.growth > line.giveUp;
        QString block = line.form.empty() ? QString::number(line.block) : fromCodePage(line.form);
        if (moves) block += QStringLiteral("（搬移）");
        auto* item = new QTreeWidgetItem(
            list_, {block, QString::number(line.growth), QString::number(line.giveUp)});
        item->setIcon(0, balanceImage(line.balanced() || moves));
    }
    return !lines.empty();
}

}  // namespace varnelle::gui
