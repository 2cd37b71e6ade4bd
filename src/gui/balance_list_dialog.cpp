/*
 * Lists one line per block from balanceList over the ASCII rows, with its growth and give-up sums
 * and a picture that says whether the block needs no more donors. Each line carries its block
 * number in column 0's user data. A double-click emits blockChosen with that number and closes the
 * dialog, while the auto-balance button only forwards its click as autoBalanceRequested. fill
 * clears the list before rebuilding it, so it may be called again on the same dialog.
 */
#include "balance_list_dialog.hpp"

#include <QHeaderView>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <algorithm>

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
    // Opens at its designed size and may be made larger; the list takes the room.
    setMinimumSize(177, 149);
    resize(177, 149);
    setSizeGripEnabled(true);

    list_ = new QTreeWidget(this);
    list_->setObjectName(QStringLiteral("ListView1"));
    list_->setRootIsDecorated(false);
    list_->setHeaderLabels(
        {QStringLiteral("模块"), QStringLiteral("加字"), QStringLiteral("减字")});
    list_->header()->setSectionsClickable(false);
    list_->header()->setStretchLastSection(false);
    list_->setColumnWidth(0, 40);
    list_->setColumnWidth(1, 55);
    list_->setColumnWidth(2, 55);
    list_->setToolTip(QStringLiteral("双击一行，主窗口的列表就只显示该块（窗体）的字串"));
    // The block number comes from the UserRole data set in fill, and a null item does nothing.
    // accept closes the dialog after the signal has been handled.
    connect(list_, &QTreeWidget::itemDoubleClicked, this, [this](QTreeWidgetItem* item) {
        if (!item) return;
        emit blockChosen(item->data(0, Qt::UserRole).toUInt());
        accept();
    });

    closeButton_ = new QPushButton(QStringLiteral("关闭"), this);
    closeButton_->setObjectName(QStringLiteral("Button2"));
    connect(closeButton_, &QPushButton::clicked, this, &QDialog::accept);

    autoBalanceButton_ = new QPushButton(QStringLiteral("自动配平"), this);
    autoBalanceButton_->setObjectName(QStringLiteral("AutoBalance"));
    autoBalanceButton_->setToolTip(
        QStringLiteral("从同一块（窗体）中译文比原文短的字串让出字节，给加长的字串"));
    // Connected signal to signal: the dialog does no balancing itself and stays open.
    connect(autoBalanceButton_, &QPushButton::clicked, this, &BalanceListDialog::autoBalanceRequested);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 2);
    layout->setSpacing(3);
    layout->addWidget(list_, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(autoBalanceButton_);
    buttons->addWidget(closeButton_);
    buttons->addStretch(1);
    layout->addLayout(buttons);
    closeButton_->setFixedSize(75, 23);
    autoBalanceButton_->setFixedSize(75, 23);
}

bool BalanceListDialog::fill(std::span<const AsciiEntry> rows, const CodePage& codePage,
                             bool formsMayMove) {
    list_->clear();
    const auto lines = balanceList(rows);
    for (const BalanceLine& line : lines) {
        // A grown form that may move needs no donors: it is rebuilt where there is room.
        const bool moves = formsMayMove && !line.form.empty() && line.growth > line.giveUp;
        // Pattern-scan blocks have no form name and are shown by their number. Form names are
        // decoded with the project's code page.
        QString block = line.form.empty() ? QString::number(line.block) : fromCodePage(line.form, codePage);
        if (moves) block += QStringLiteral("（搬移）");
        auto* item = new QTreeWidgetItem(
            list_, {block, QString::number(line.growth), QString::number(line.giveUp)});
        item->setIcon(0, balanceImage(line.balanced() || moves));
        item->setData(0, Qt::UserRole, static_cast<uint>(line.block));
        item->setToolTip(0, block);
    }
    // The block column as wide as its longest form name, and the dialog wide enough for it.
    list_->resizeColumnToContents(0);
    // Example: a first column of 120 plus 55 and 55, a frame of 1 and the 4 spare gives 236, which
    // is wider than 177, so the dialog widens to 236. The width is capped at 640, and the dialog
    // never shrinks here.
    const int wanted = list_->columnWidth(0) + list_->columnWidth(1) + list_->columnWidth(2) +
                       list_->frameWidth() * 2 + 4;
    if (wanted > width()) resize(std::min(wanted, 640), height());
    // False exactly when balanceList gave no lines, whatever the rows held.
    return !lines.empty();
}

}  // namespace varnelle::gui
