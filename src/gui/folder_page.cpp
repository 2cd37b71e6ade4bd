/*
 * Shows a folder's content in a tree view over a QFileSystemModel, with a combo box holding the
 * chain of folders from the top of the file system down to it. Every way of moving ends in
 * showFolder, which rebuilds the chain and re-roots the list: picking a chain entry, clicking the
 * up icon, or double-clicking a folder in the list. The up icon is a plain label, so the page's
 * event filter catches mouse releases on it.
 */
#include "folder_page.hpp"

#include <QAbstractFileIconProvider>
#include <QComboBox>
#include <QDir>
#include <QEvent>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QHeaderView>
#include <QLabel>
#include <QTreeView>

#include "icons.hpp"

namespace varnelle::gui {

FolderPage::FolderPage(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("GC_DIR"));
    auto* caption = new QLabel(QStringLiteral("浏览当前的工程目录情况："), this);
    caption->setGeometry(7, 8, 300, 14);

    chain_ = new QComboBox(this);
    chain_->setObjectName(QStringLiteral("ShellComboBox1"));
    chain_->setGeometry(7, 26, 662, 22);

    parentIcon_ = new QLabel(this);
    parentIcon_->setObjectName(QStringLiteral("Image1"));
    parentIcon_->setGeometry(676, 29, 16, 16);
    parentIcon_->setPixmap(icon(IconRole::Up).pixmap(16, 16));
    parentIcon_->setCursor(Qt::PointingHandCursor);
    parentIcon_->installEventFilter(this);

    model_ = new QFileSystemModel(this);
    // Lists files and folders, system entries included, but not "." and "..".
    model_->setFilter(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System);
    list_ = new QTreeView(this);
    list_->setObjectName(QStringLiteral("LIST"));
    list_->setGeometry(7, 54, 689, 361);
    list_->setModel(model_);
    list_->setRootIsDecorated(false);
    list_->setItemsExpandable(false);
    list_->setUniformRowHeights(true);
    list_->setSelectionBehavior(QAbstractItemView::SelectRows);
    list_->header()->setStretchLastSection(false);
    list_->setSortingEnabled(true);
    list_->sortByColumn(0, Qt::AscendingOrder);

    connect(chain_, &QComboBox::activated, this, &FolderPage::showChosenFolder);
    connect(list_, &QTreeView::doubleClicked, this, &FolderPage::openItem);
}

bool FolderPage::showFolder(const QString& folder) {
    const QFileInfo info(folder);
    // A refused folder changes nothing: the chain and the list keep what they showed.
    if (folder.isEmpty() || !info.isDir() || !info.isReadable()) return false;
    const QString path = QDir::cleanPath(info.absoluteFilePath());

    // The chain of folders from the top of the file system down to `path`.
    QStringList chain;
    // Climbs with cdUp, prepending each level, until it reaches the root or cdUp fails. For
    // example, /home/a gives /, /home, /home/a.
    for (QDir d(path);;) {
        chain.prepend(d.absolutePath());
        if (d.isRoot() || !d.cdUp()) break;
    }
    chain_->clear();
    for (qsizetype i = 0; i < chain.size(); ++i) {
        // The top entry shows its full path with native separators; each lower entry shows only
        // its name, indented by two spaces per level.
        const QString name =
            i == 0 ? QDir::toNativeSeparators(chain[i]) : QFileInfo(chain[i]).fileName();
        // The entry's full path is stored as item data, which showChosenFolder reads back; the
        // folder's icon comes from the model's icon provider when there is one.
        chain_->addItem(
            model_->iconProvider() ? model_->iconProvider()->icon(QFileInfo(chain[i])) : QIcon(),
            QString(static_cast<int>(i) * 2, u' ') + name, chain[i]);
    }
    // The last entry, the folder itself, becomes the current one.
    chain_->setCurrentIndex(static_cast<int>(chain.size()) - 1);

    // setRootPath makes the model load the folder, and the view's root index then limits the list
    // to that folder's content.
    model_->setRootPath(path);
    list_->setRootIndex(model_->index(path));
    return true;
}

void FolderPage::layoutFor(int extraWidth, int extraHeight) {
    // The widths and the list's height grow by the extra amounts, and the up icon shifts right by
    // extraWidth so it stays beside the combo.
    chain_->setGeometry(7, 26, 662 + extraWidth, 22);
    parentIcon_->setGeometry(676 + extraWidth, 29, 16, 16);
    list_->setGeometry(7, 54, 689 + extraWidth, 361 + extraHeight);
}

void FolderPage::setColumnWidths() {
    // Size, type and date as wide as their texts need; the name takes the rest of the width.
    QHeaderView* header = list_->header();
    const QFontMetrics metrics = list_->fontMetrics();
    const int padding = 24;
    list_->setColumnWidth(1, metrics.horizontalAdvance(QStringLiteral("999.9 MiB")) + padding);
    list_->setColumnWidth(2,
                          metrics.horizontalAdvance(QStringLiteral("Application File")) + padding);
    list_->setColumnWidth(3,
                          metrics.horizontalAdvance(QStringLiteral("2026/12/31 23:59")) + padding);
    // Only the name column stretches; the other three keep the widths measured above.
    header->setSectionResizeMode(0, QHeaderView::Stretch);
    header->setMinimumSectionSize(40);
}

bool FolderPage::eventFilter(QObject* watched, QEvent* e) {
    if (watched == parentIcon_ && e->type() == QEvent::MouseButtonRelease) {
        showParentFolder();
        // The release is consumed, so the label does nothing else with it.
        return true;
    }
    return QWidget::eventFilter(watched, e);
}

void FolderPage::showChosenFolder(int index) {
    if (index < 0) return;
    showFolder(chain_->itemData(index).toString());
}

void FolderPage::showParentFolder() {
    const int index = chain_->currentIndex();
    // At the top entry (index 0), or with no entry at all, there is no parent to show.
    if (index <= 0) return;
    // setCurrentIndex does not emit activated, so the parent is shown by the explicit call below,
    // and showFolder then rebuilds the chain ending at that parent.
    chain_->setCurrentIndex(index - 1);
    showChosenFolder(index - 1);
}

void FolderPage::openItem(const QModelIndex& index) {
    // Only folders are opened; a double-click on a file does nothing here.
    if (index.isValid() && model_->isDir(index)) showFolder(model_->filePath(index));
}

}  // namespace varnelle::gui
