#pragma once

#include <QMainWindow>
#include <functional>

#include "edit_mode.hpp"
#include "project.hpp"
#include "table_models.hpp"
#include "windows.hpp"

class QAction;
class QComboBox;
class QFileSystemModel;
class QFrame;
class QGroupBox;
class QLabel;
class QLineEdit;
class QMenu;
class QPlainTextEdit;
class QPushButton;
class QStackedWidget;
class QTableView;
class QToolBar;
class QToolButton;
class QTreeView;

namespace varnelle {
class SkinData;
}

namespace varnelle::gui {

class PopupMenus;
class Ui;
class UpDown;

// The main window: the three entry tables on a page area switched by the command
// column, the information panel, the toolbar, the menus, and the folder browser.
// It owns the open project.
class TQX : public QMainWindow {
    Q_OBJECT
public:
    explicit TQX(Ui& ui, QWidget* parent = nullptr);

    void setWindows(const Windows& windows) { windows_ = windows; }

    [[nodiscard]] Project& project() { return project_; }
    [[nodiscard]] AsciiTableModel& asciiModel() { return *asciiModel_; }
    [[nodiscard]] UnicodeTableModel& unicodeModel() { return *unicodeModel_; }
    [[nodiscard]] FontTableModel& fontModel() { return *fontModel_; }

    [[nodiscard]] EditMode editMode() const { return editMode_; }
    // Empties the ASCII, the Unicode and the font table, in this order.
    void clearTables();
    // The open commands are disabled while a scan fills the tables.
    void setOpenEnabled(bool on);
    // Gives every table column its share of the list width.
    void applyColumnWidths();
    // Shows or hides the form and property (control) columns of the deep scan.
    void showDeepColumns(bool on);
    // While a patch run is under way, the commands that would change its input (open,
    // restore, the dictionary commands, a second run) are off.
    void setPatchRunning(bool running);

    // Applies the skin stored in the user's settings; called on the first activation.
    // The application sets it (see useStoredSkin); tests leave it empty.
    std::function<void()> applyStoredSkin;
    // Hands a file or an address to the system, like the shell's "open" verb. Tests
    // replace it to see what would be opened.
    std::function<bool(const QString&)> shellOpen;
    // Makes the first activation apply the skin stored in the user's settings, with skins
    // read from the "skin" folder beside the executable.
    void useStoredSkin();

    // Handlers, named after control and event.
    void ToolButton2Click();
    void ToolButton5Click();
    void ToolButton7Click();
    void ToolButton8Click();
    void ToolButton10Click();
    void ToolButton13Click();
    void N5Click();
    void BitBtn1Click();
    void BitBtn2Click();
    void BitBtn3Click();
    void BitBtn4Click();
    void BitBtn5Click();
    void BitBtn6Click();
    void BitBtn7Click();
    void Image1Click();
    void ShellComboBox1Change(int index);
    void LISTDblClick(const QModelIndex& index);
    void FormActivate();

    // Editing (tqx_editing.cpp): the string information page, the entry editor and the
    // popup commands of the tables.
    void ListView1Click();
    void ListView1DblClick();
    void ListView2DblClick();
    void Button2Click();
    // Fills the string information page from the current ASCII row.
    void fillStringInfo();
    // While a patch run reads the tables, nothing may change them: the editor's accept
    // buttons, the popup commands and Button2 are disabled until unlocked.
    void setEditingLocked(bool locked);
    [[nodiscard]] bool editingLocked() const { return editingLocked_; }
    [[nodiscard]] PopupMenus& popupMenus() { return *popupMenus_; }

    // Toolbar.
    QFrame* CoolBar1;
    QToolBar* ToolBar1;
    QToolButton* ToolButton2;
    QToolButton* ToolButton5;
    QToolButton* ToolButton7;
    QToolButton* ToolButton8;
    QToolButton* ToolButton13;
    QToolButton* ToolButton10;
    // Command column.
    QGroupBox* GroupBox1;
    QToolButton* BitBtn1;
    QToolButton* BitBtn2;
    QToolButton* BitBtn3;
    QToolButton* BitBtn6;
    QToolButton* BitBtn7;
    QToolButton* BitBtn4;
    QToolButton* BitBtn5;
    // Page area.
    QStackedWidget* YM;
    QWidget* GC_DIR;
    QWidget* TabSheet2;
    QWidget* TabSheet4;
    QWidget* TabSheet6;
    QTableView* ListView1;
    QTableView* ListView2;
    QTableView* ListView3;
    // Folder browser.
    QComboBox* ShellComboBox1;
    QLabel* Image1;
    QTreeView* LIST;
    QFileSystemModel* shellModel;
    // Information panel.
    QStackedWidget* PageControl1;
    QWidget* TabSheet3;
    QWidget* TabSheet5;
    QWidget* TabSheet8;
    QLabel* Label7;
    QLabel* Label8;
    QLabel* Label11;
    QLineEdit* Edit1;
    UpDown* UpDown1;
    QPushButton* Button2;
    QPlainTextEdit* Memo3;
    QLabel* Label19;
    QLabel* Label20;
    QGroupBox* GroupBox3;
    QLabel* Label16;
    QLabel* Label17;
    // Main menu.
    QAction* N3;
    QAction* N5;
    QAction* N10;
    QAction* N2;
    QMenu* N9;
    QAction* skin51;
    QAction* skin11;
    QAction* skin21;
    QAction* skin31;
    QAction* skin41;
    QAction* skin52;
    QAction* windows1;
    QAction* N11;
    QAction* N37;
    // Popup menus of the tables.
    QMenu* PopupMenu1;
    QMenu* PopupMenu3;
    QMenu* PopupMenu2;

protected:
    bool event(QEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* e) override;
    void showEvent(QShowEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;
    void closeEvent(QCloseEvent* e) override;

private:
    void buildLayout();
    void buildToolBar(QWidget* client);
    void buildCommandColumn(QWidget* client);
    void buildPages(QWidget* client);
    void buildFolderPage();
    void buildInfoPanel(QWidget* client);
    void buildMenus();
    void connectCommands();
    void connectEditing();
    void connectAppearance();
    // The link labels of the newcomer guide and of the frame beside the information panel.
    bool linkClicked(QObject* label);
    void setEditMode(EditMode mode);
    // Shows `folder` in the folder chain and the list; false when it cannot be shown.
    bool showFolder(const QString& folder);

    Ui& ui_;
    Windows windows_;
    Project project_;
    AsciiTableModel* asciiModel_;
    UnicodeTableModel* unicodeModel_;
    FontTableModel* fontModel_;
    EditMode editMode_ = EditMode::Ascii;
    bool activatedOnce_ = false;
    PopupMenus* popupMenus_ = nullptr;
    bool editingLocked_ = false;
    varnelle::SkinData* SkinData1 = nullptr;
    bool shownOnce_ = false;
};

}  // namespace varnelle::gui
