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
#include "main_window.hpp"
#include "qt_text.hpp"
#include "ui.hpp"

namespace varnelle::gui {

void MainWindow::buildFolderPage() {
    auto* caption = new QLabel(QStringLiteral("浏览当前的工程目录情况："), folderPage_);
    caption->setGeometry(7, 8, 300, 14);

    folderChain_ = new QComboBox(folderPage_);
    folderChain_->setObjectName(QStringLiteral("ShellComboBox1"));
    folderChain_->setGeometry(7, 26, 662, 22);

    parentFolderIcon_ = new QLabel(folderPage_);
    parentFolderIcon_->setObjectName(QStringLiteral("Image1"));
    parentFolderIcon_->setGeometry(676, 29, 16, 16);
    parentFolderIcon_->setPixmap(icon(IconRole::Up).pixmap(16, 16));
    parentFolderIcon_->setCursor(Qt::PointingHandCursor);
    parentFolderIcon_->installEventFilter(this);

    folderModel_ = new QFileSystemModel(this);
    folderModel_->setFilter(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System);
    folderList_ = new QTreeView(folderPage_);
    folderList_->setObjectName(QStringLiteral("LIST"));
    folderList_->setGeometry(7, 54, 689, 361);
    folderList_->setModel(folderModel_);
    folderList_->setRootIsDecorated(false);
    folderList_->setItemsExpandable(false);
    folderList_->setUniformRowHeights(true);
    folderList_->setSelectionBehavior(QAbstractItemView::SelectRows);
    folderList_->header()->setStretchLastSection(false);
    folderList_->setSortingEnabled(true);
    folderList_->sortByColumn(0, Qt::AscendingOrder);

    connect(folderChain_, &QComboBox::activated, this, &MainWindow::showChosenFolder);
    connect(folderList_, &QTreeView::doubleClicked, this, &MainWindow::openFolderItem);
}

bool MainWindow::showFolder(const QString& folder) {
    const QFileInfo info(folder);
    if (folder.isEmpty() || !info.isDir() || !info.isReadable()) return false;
    const QString path = QDir::cleanPath(info.absoluteFilePath());

    // The chain of folders from the top of the file system down to `path`.
    QStringList chain;
    for (QDir d(path);;) {
        chain.prepend(d.absolutePath());
        if (d.isRoot() || !d.cdUp()) break;
    }
    folderChain_->clear();
    for (qsizetype i = 0; i < chain.size(); ++i) {
        const QString name =
            i == 0 ? QDir::toNativeSeparators(chain[i]) : QFileInfo(chain[i]).fileName();
        folderChain_->addItem(folderModel_->iconProvider()
                                  ? folderModel_->iconProvider()->icon(QFileInfo(chain[i]))
                                  : QIcon(),
                              QString(static_cast<int>(i) * 2, u' ') + name, chain[i]);
    }
    folderChain_->setCurrentIndex(static_cast<int>(chain.size()) - 1);

    folderModel_->setRootPath(path);
    folderList_->setRootIndex(folderModel_->index(path));
    return true;
}

void MainWindow::showChosenFolder(int index) {
    if (index < 0) return;
    showFolder(folderChain_->itemData(index).toString());
}

void MainWindow::showParentFolder() {
    const int index = folderChain_->currentIndex();
    if (index <= 0) return;
    folderChain_->setCurrentIndex(index - 1);
    showChosenFolder(index - 1);
}

void MainWindow::openFolderItem(const QModelIndex& index) {
    if (index.isValid() && folderModel_->isDir(index)) showFolder(folderModel_->filePath(index));
}

void MainWindow::showFolderPage() {
    setPageCommands(false);
    // The folder of the opened target (the one the tables were scanned from).
    const auto& paths = project_.paths();
    const QString folder = paths ? fromPath(paths->targetFolder()) : QString();
    if (!showFolder(folder)) {
        ui_.error(this, QStringLiteral("打开目录时出错"));
        return;
    }
    pageStack_->setCurrentWidget(folderPage_);
    folderList_->setColumnWidth(1, 50);
    folderList_->setColumnWidth(2, 95);
    folderList_->setColumnWidth(3, 100);
}

}  // namespace varnelle::gui
