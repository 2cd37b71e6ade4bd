// The folder browser page: a folder chain above a list of the folder's content.
#include <QAbstractFileIconProvider>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QHeaderView>
#include <QLabel>
#include <QStackedWidget>
#include <QToolButton>
#include <QTreeView>

#include "icons.hpp"
#include "tqx.hpp"
#include "ui.hpp"

namespace varnelle::gui {

// Image1 is filtered by this window, so its clicks reach Image1Click through TQX::eventFilter. The
// list shows all entries, including system files, but not "." or "..".
void TQX::buildFolderPage() {
    auto* caption = new QLabel(QStringLiteral("浏览当前的工程目录情况："), GC_DIR);
    caption->setGeometry(7, 8, 300, 14);

    ShellComboBox1 = new QComboBox(GC_DIR);
    ShellComboBox1->setObjectName(QStringLiteral("ShellComboBox1"));
    ShellComboBox1->setGeometry(7, 26, 662, 22);

    Image1 = new QLabel(GC_DIR);
    Image1->setObjectName(QStringLiteral("Image1"));
    Image1->setGeometry(676, 29, 16, 16);
    Image1->setPixmap(icon(IconRole::Up).pixmap(16, 16));
    Image1->setCursor(Qt::PointingHandCursor);
    Image1->installEventFilter(this);

    shellModel = new QFileSystemModel(this);
    shellModel->setFilter(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System);
    LIST = new QTreeView(GC_DIR);
    LIST->setObjectName(QStringLiteral("LIST"));
    LIST->setGeometry(7, 54, 689, 361);
    LIST->setModel(shellModel);
    LIST->setRootIsDecorated(false);
    LIST->setItemsExpandable(false);
    LIST->setUniformRowHeights(true);
    LIST->setSelectionBehavior(QAbstractItemView::SelectRows);
    LIST->header()->setStretchLastSection(false);
    LIST->setSortingEnabled(true);
    LIST->sortByColumn(0, Qt::AscendingOrder);

    connect(ShellComboBox1, &QComboBox::activated, this, &TQX::ShellComboBox1Change);
    connect(LIST, &QTreeView::doubleClicked, this, &TQX::LISTDblClick);
}

// Rejects an empty, non-folder or unreadable path without changing the combo or the list.
// Otherwise it rebuilds the combo from the root down. For example, "/a/b" gives "/", then "a"
// indented by 2 spaces, then "b" indented by 4. Each item carries its full path as data, and the
// deepest item becomes current.
bool TQX::showFolder(const QString& folder) {
    const QFileInfo info(folder);
    if (folder.isEmpty() || !info.isDir() || !info.isReadable()) return false;
    const QString path = QDir::cleanPath(info.absoluteFilePath());

    // The chain of folders from the top of the file system down to `path`.
    QStringList chain;
    // The loop ends at the root, or when cdUp fails, so it cannot loop forever.
    for (QDir d(path);; ) {
        chain.prepend(d.absolutePath());
        if (d.isRoot() || !d.cdUp()) break;
    }
    ShellComboBox1->clear();
    for (qsizetype i = 0; i < chain.size(); ++i) {
        // Only the root item shows a full path, in native separators; the deeper items show just
        // the folder name.
        const QString name = i == 0 ? QDir::toNativeSeparators(chain[i]) : QFileInfo(chain[i]).fileName();
        ShellComboBox1->addItem(shellModel->iconProvider() ? shellModel->iconProvider()->icon(QFileInfo(chain[i]))
                                                           : QIcon(),
                                QString(static_cast<int>(i) * 2, u' ') + name, chain[i]);
    }
    ShellComboBox1->setCurrentIndex(static_cast<int>(chain.size()) - 1);

    shellModel->setRootPath(path);
    LIST->setRootIndex(shellModel->index(path));
    return true;
}

// Index -1, meaning no item, is ignored.
void TQX::ShellComboBox1Change(int index) {
    if (index < 0) return;
    showFolder(ShellComboBox1->itemData(index).toString());
}

// Index 0 is the root, so there is nothing above it. showFolder rebuilds the chain, leaving the
// parent as the last item.
void TQX::Image1Click() {
    const int index = ShellComboBox1->currentIndex();
    if (index <= 0) return;
    ShellComboBox1->setCurrentIndex(index - 1);
    ShellComboBox1Change(index - 1);
}

// Double-clicking a file does nothing; only folders are entered.
void TQX::LISTDblClick(const QModelIndex& index) {
    if (index.isValid() && shellModel->isDir(index)) showFolder(shellModel->filePath(index));
}

// With no open project the folder is empty and showFolder fails, so the error is shown and the
// page is not switched. The column widths are reapplied after each successful show.
void TQX::BitBtn4Click() {
    ToolButton5->setEnabled(false);
    ToolButton7->setEnabled(true);
    ToolButton8->setEnabled(true);
    // The folder of the opened target (the one the tables were scanned from).
    const auto& paths = project_.paths();
    const QString folder =
        paths ? QString::fromStdU16String(paths->targetFolder().u16string()) : QString();
    if (!showFolder(folder)) {
        ui_.error(this, QStringLiteral("打开目录时出错"));
        return;
    }
    YM->setCurrentIndex(0);
    LIST->setColumnWidth(1, 50);
    LIST->setColumnWidth(2, 95);
    LIST->setColumnWidth(3, 100);
}

}  // namespace varnelle::gui
