#pragma once

#include <QWidget>

class QComboBox;
class QFileSystemModel;
class QLabel;
class QModelIndex;
class QTreeView;

namespace varnelle::gui {

// The folder browser page: a chain of the folders from the top of the file system down to
// the one shown, an icon that goes one folder up, and the folder's content; a double-click
// on a folder of the list shows that folder.
class FolderPage : public QWidget {
    Q_OBJECT
  public:
    explicit FolderPage(QWidget* parent = nullptr);

    // Shows `folder`; false when it cannot be shown (missing, not a folder, unreadable).
    bool showFolder(const QString& folder);
    // The page's controls for a page `extraWidth` and `extraHeight` larger than designed.
    void layoutFor(int extraWidth, int extraHeight);
    // The list's columns (size, kind, date) at their first widths.
    void setColumnWidths();

  protected:
    bool eventFilter(QObject* watched, QEvent* e) override;

  private:
    void showChosenFolder(int index);
    void showParentFolder();
    void openItem(const QModelIndex& index);

    QComboBox* chain_;
    QLabel* parentIcon_;
    QTreeView* list_;
    QFileSystemModel* model_;
};

}  // namespace varnelle::gui
