// The main window's controls, placed at their designed positions in a 797 x 531 client
// area; a larger window gives the extra room to the tables.
#include <QAction>
#include <QComboBox>
#include <QFileSystemModel>
#include <QFrame>
#include <QGroupBox>
#include <QHeaderView>
#include <QKeySequence>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QTableView>
#include <QToolBar>
#include <QToolButton>
#include <QTreeView>
#include <algorithm>

#include "column_choice.hpp"
#include "common/version.hpp"
#include "editor_pane.hpp"
#include "entry_filter_model.hpp"
#include "entry_table_page.hpp"
#include "filter_bar.hpp"
#include "folder_page.hpp"
#include "gui_fonts.hpp"
#include "icons.hpp"
#include "info_panel.hpp"
#include "main_window.hpp"
#include "qt_text.hpp"
#include "up_down.hpp"
#include "widget_helpers.hpp"

namespace varnelle::gui {

namespace {

// Every button built here has its caption under its icon and a fixed size; layoutClient later
// overrides only the height of the toolbar's buttons.
QToolButton* toolButton(QWidget* parent, const char* name, const QString& caption, IconRole role,
                        QSize size) {
    auto* b = named(new QToolButton(parent), name);
    b->setText(caption);
    b->setIcon(icon(role));
    b->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    b->setFixedSize(size);
    return b;
}

}  // namespace

// Order matters. The client gets its designed size before the builders place children at absolute
// positions, and buildMenus runs last because it reads editorPane_ for the pane's toggle action.
void MainWindow::buildLayout() {
    setObjectName(QStringLiteral("QX"));
    setWindowTitle(QStringLiteral("Varnelle V" VARNELLE_VERSION_TEXT));
    setFont(songFontPixels(12));

    // client_ keeps this widget for layoutClient, which measures its current size.
    auto* client = new QWidget(this);
    client_ = client;
    client->resize(kDesignedClientSize);
    setCentralWidget(client);

    buildToolBar(client);
    buildCommandColumn(client);
    buildPages(client);
    buildInfoPanel(client);
    buildFilterBar(client);
    // The editor beside the tables.
    editorPane_ = new EditorPane(controller_, prompts_, this);
    addDockWidget(Qt::RightDockWidgetArea, editorPane_);
    // The pane's row: its memory matches and the glossary's terms in its source.
    connect(editorPane_, &EditorPane::rowShown, this,
            [this](EditMode, std::optional<std::size_t> row, const QString& source) {
                lookUpForPane(row, source);
            });
    buildMenus();
}

// Every position is the designed one plus the room beyond the designed client size: dw widens, dh
// lengthens, and down shifts everything below the toolbar. Example: a 1000 x 700 client with down
// 5 gives dw 203 and dh 164, so the page stack sits at x 96, y 49, and is 907 wide and 593 tall,
// less the filter bar.
void MainWindow::layoutClient() {
    // The toolbar is as tall as its captions need under the skin in use (icon, caption and
    // the skin's padding); what it takes beyond its designed height moves the rest down.
    int buttonHeight = 35;
    // Two passes: the first finds the tallest size hint, never below 35, and the second gives
    // every button that height so the row stays even.
    for (QToolButton* b :
         toolBar_->findChildren<QToolButton*>(QString(), Qt::FindDirectChildrenOnly))
        buttonHeight = std::max(buttonHeight, b->sizeHint().height());
    for (QToolButton* b :
         toolBar_->findChildren<QToolButton*>(QString(), Qt::FindDirectChildrenOnly))
        b->setFixedHeight(buttonHeight);
    // 37 is the toolbar's designed height, and down is how far it grew. Example: a bar hint of 42
    // makes down 5, so the command column moves to y 53.
    const int barHeight = std::max(37, toolBar_->sizeHint().height());
    const int down = barHeight - 37;
    // The minimum size is set only when the growth changes, not on every layout.
    if (down != toolBarGrowth_) {
        // The window's layout makes the window at least this large, so nothing below the
        // toolbar is cut off; a window already larger keeps its size.
        toolBarGrowth_ = down;
        client_->setMinimumSize(kDesignedClientSize + QSize(0, down));
    }
    const int dw = std::max(0, client_->width() - kDesignedClientSize.width());
    // The toolbar's growth is taken out of the height, so it is not counted a second time as room
    // for the tables.
    const int dh = std::max(0, client_->height() - kDesignedClientSize.height() - down);
    // The frame keeps 2 pixels around the toolbar: it is 41 + down tall around a bar of 37 + down.
    toolBarFrame_->setGeometry(0, 0, 797 + dw, 41 + down);
    toolBar_->setGeometry(2, 2, 793 + dw, barHeight);
    commandColumn_->move(8, 48 + down);
    const int top = 44 + down;
    // A hidden bar takes no height and the pages start at top. A shown bar takes its size hint
    // plus 2 pixels from the pages and the lists.
    const int bar = filterBar_->isVisible() ? filterBar_->sizeHint().height() + 2 : 0;
    filterBar_->setGeometry(96, top, 701 + dw, bar);
    pageStack_->setGeometry(96, top + bar, 704 + dw, 429 + dh - bar);
    // The lists are 15 narrower and 20 shorter than the page stack: 689 x 409 inside 704 x 429 at
    // the designed size.
    const int listWidth = 689 + dw;
    const int listHeight = 409 + dh - bar;
    for (EntryTablePage* page : {asciiPage_, unicodePage_, fontPage_})
        page->setViewSize(listWidth, listHeight);
    // The folder page gets the same extra room, less the filter bar.
    folderPage_->layoutFor(dw, dh - bar);
    // The info panel and link frame follow the bottom edge through down plus dh, and the link
    // frame also follows the right edge through dw.
    infoPanel_->setGeometry(97, 464 + down + dh, 544, 65);
    linkFrame_->setGeometry(640 + dw, 464 + down + dh, 145, 54);
}

void MainWindow::buildToolBar(QWidget* client) {
    toolBarFrame_ = named(new QFrame(client), "CoolBar1");
    toolBarFrame_->setFrameStyle(QFrame::Panel | QFrame::Raised);
    toolBarFrame_->setGeometry(0, 0, 797, 41);
    toolBar_ = named(new QToolBar(toolBarFrame_), "ToolBar1");
    toolBar_->setGeometry(2, 2, 793, 37);
    toolBar_->setMovable(false);
    // Icons on the bar are 16 pixels; the command column's buttons use 24.
    toolBar_->setIconSize(QSize(16, 16));
    const QSize size(73, 35);
    openButton_ = toolButton(toolBar_, "ToolButton2", QStringLiteral("打开"), IconRole::Open, size);
    openButton_->setToolTip(QStringLiteral("打开一个工程文件"));
    // Wide enough for its whole caption.
    balanceButton_ = toolButton(toolBar_, "ToolButton5", QStringLiteral("加字检查..."),
                                IconRole::LengthFlag, QSize(size.width() + 14, size.height()));
    testRunButton_ =
        toolButton(toolBar_, "ToolButton7", QStringLiteral("测试"), IconRole::TestRun, size);
    restoreButton_ =
        toolButton(toolBar_, "ToolButton8", QStringLiteral("还原"), IconRole::Restore, size);
    aboutButton_ =
        toolButton(toolBar_, "ToolButton13", QStringLiteral("关于"), IconRole::About, size);
    helpButton_ =
        toolButton(toolBar_, "ToolButton10", QStringLiteral("帮助"), IconRole::Help, size);
    for (auto* b :
         {openButton_, balanceButton_, testRunButton_, restoreButton_, aboutButton_, helpButton_}) {
        b->setAutoRaise(true);
    }
    // The order of the addWidget and addSeparator calls sets the buttons' order on the bar.
    toolBar_->addWidget(openButton_);
    toolBar_->addSeparator();
    toolBar_->addWidget(balanceButton_);
    toolBar_->addSeparator();
    toolBar_->addWidget(testRunButton_);
    toolBar_->addWidget(restoreButton_);
    toolBar_->addSeparator();
    toolBar_->addWidget(aboutButton_);
    toolBar_->addWidget(helpButton_);
}

void MainWindow::buildCommandColumn(QWidget* client) {
    commandColumn_ = named(new QGroupBox(client), "GroupBox1");
    commandColumn_->setGeometry(8, 48, 81, 473);
    const QSize size(65, 57);
    asciiPageButton_ =
        toolButton(commandColumn_, "BitBtn1", QStringLiteral("ASCII"), IconRole::Ascii, size);
    unicodePageButton_ =
        toolButton(commandColumn_, "BitBtn2", QStringLiteral("Unicode"), IconRole::Unicode, size);
    fontPageButton_ =
        toolButton(commandColumn_, "BitBtn3", QStringLiteral("字体调整"), IconRole::Font, size);
    dictionaryButton_ = toolButton(commandColumn_, "BitBtn6", QStringLiteral("字典汉化"),
                                   IconRole::Dictionary, size);
    replaceButton_ =
        toolButton(commandColumn_, "BitBtn7", QStringLiteral("替换字串"), IconRole::Replace, size);
    folderPageButton_ =
        toolButton(commandColumn_, "BitBtn4", QStringLiteral("软件目录"), IconRole::Open, size);
    tutorialButton_ =
        toolButton(commandColumn_, "BitBtn5", QStringLiteral("在线教程"), IconRole::Help, size);
    // Seven buttons on a 64-pixel step from y 12: the last starts at 396 and ends at 453, inside
    // the 473-tall box.
    int top = 12;
    for (auto* b : {asciiPageButton_, unicodePageButton_, fontPageButton_, dictionaryButton_,
                    replaceButton_, folderPageButton_, tutorialButton_}) {
        b->setIconSize(QSize(24, 24));
        b->move(8, top);
        top += 64;
    }
    // Disabling the group box also disables every button in it.
    commandColumn_->setEnabled(false);
}

void MainWindow::buildPages(QWidget* client) {
    pageStack_ = named(new QStackedWidget(client), "YM");
    pageStack_->setGeometry(96, 44, 704, 429);
    folderPage_ = new FolderPage;
    asciiPage_ = new EntryTablePage("TabSheet2", "ListView1", asciiModel_, true);
    unicodePage_ = new EntryTablePage("TabSheet4", "ListView2", unicodeModel_, true);
    fontPage_ = new EntryTablePage("TabSheet6", "ListView3", fontModel_, false);
    for (QWidget* page :
         std::initializer_list<QWidget*>{folderPage_, asciiPage_, unicodePage_, fontPage_})
        pageStack_->addWidget(page);

    // The ASCII page is the first one shown. Each ColumnChoice is built on its page's view, so the
    // pages must exist first.
    pageStack_->setCurrentWidget(asciiPage_);
    asciiColumns_ = new ColumnChoice(*asciiPage_->view());
    unicodeColumns_ = new ColumnChoice(*unicodePage_->view());
    fontColumns_ = new ColumnChoice(*fontPage_->view());
}

void MainWindow::buildInfoPanel(QWidget* client) {
    infoPanel_ = new InfoPanel(client);
    infoPanel_->setGeometry(97, 464, 544, 65);

    linkFrame_ = named(new QGroupBox(client), "GroupBox3");
    linkFrame_->setGeometry(640, 464, 145, 54);
    homePageLink_ =
        linkLabel(linkFrame_, "Label16", QStringLiteral("立刻访问官方网站"), {16, 12, 120, 14});
    feedbackLink_ =
        linkLabel(linkFrame_, "Label17", QStringLiteral("报告问题或者建议"), {16, 32, 120, 14});
    // Events for both labels pass through this window's eventFilter first.
    for (auto* l : {homePageLink_, feedbackLink_}) l->installEventFilter(this);
}

void MainWindow::buildMenus() {
    QMenuBar* bar = menuBar();
    QMenu* file = bar->addMenu(QStringLiteral("文件(&F)"));
    openAction_ =
        named(file->addAction(icon(IconRole::Open), QStringLiteral("打开汉化工程")), "N3");
    // The translation-file actions land between opening a project and the separator before
    // quitting.
    addExchangeActions(file);
    file->addSeparator();
    quitAction_ = named(file->addAction(QStringLiteral("退出程序")), "N5");

    QMenu* edit = bar->addMenu(QStringLiteral("编辑(&E)"));
    undoAction_ = named(edit->addAction(QStringLiteral("撤销")), "Undo");
    undoAction_->setShortcut(QKeySequence::Undo);
    redoAction_ = named(edit->addAction(QStringLiteral("重做")), "Redo");
    // Ctrl+Y, and the platform's own redo keys; a key listed twice would be ambiguous.
    QList<QKeySequence> redoKeys{QKeySequence(Qt::CTRL | Qt::Key_Y)};
    for (const QKeySequence& k : QKeySequence::keyBindings(QKeySequence::Redo)) {
        if (!redoKeys.contains(k)) redoKeys << k;
    }
    redoAction_->setShortcuts(redoKeys);
    edit->addSeparator();
    findAction_ = named(edit->addAction(QStringLiteral("查找/筛选")), "Find");
    // QKeySequence::Find gives the platform's find keys; connectFilter ties this action to showing
    // the filter bar.
    findAction_->setShortcut(QKeySequence::Find);
    edit->addSeparator();
    // This is the dock's own toggle action, so the menu item shows and hides the pane and its
    // check mark follows the pane's visibility.
    QAction* showPane = editorPane_->toggleViewAction();
    showPane->setObjectName(QStringLiteral("ShowEditorPane"));
    showPane->setText(QStringLiteral("编辑窗格"));
    edit->addAction(showPane);
    editsInPaneAction_ =
        named(edit->addAction(QStringLiteral("双击或回车时在编辑窗格中翻译")), "EditsInPane");
    editsInPaneAction_->setCheckable(true);
    editInDialogAction_ = named(edit->addAction(QStringLiteral("在对话框中翻译…")), "EditInDialog");
    editInDialogAction_->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_E));
    // The check and memory actions follow the dialog translation item in the edit menu.
    addCheckActions(edit);
    addMemoryActions(edit);

    QMenu* debug = bar->addMenu(QStringLiteral("调试(&D)"));
    restoreAction_ =
        named(debug->addAction(icon(IconRole::Restore), QStringLiteral("从备份还原")), "N10");
    restoreOriginalAction_ = named(debug->addAction(QStringLiteral("还原为未修改的原程序")), "N10a");
    testRunAction_ =
        named(debug->addAction(icon(IconRole::TestRun), QStringLiteral("测试程序")), "N2");

    QMenu* tools = bar->addMenu(QStringLiteral("辅助(&T)"));
    // The skin entries are told apart only by their object names; none is connected here.
    skinMenu_ = named(tools->addMenu(QStringLiteral("选择界面")), "N9");
    named(skinMenu_->addAction(QStringLiteral("XP界面")), "skin51");
    named(skinMenu_->addAction(QStringLiteral("灰色淡雅")), "skin11");
    named(skinMenu_->addAction(QStringLiteral("黄金太阳")), "skin21");
    named(skinMenu_->addAction(QStringLiteral("蓝色魅力")), "skin31");
    named(skinMenu_->addAction(QStringLiteral("金属质感")), "skin41");
    named(skinMenu_->addAction(QStringLiteral("灰色动力")), "skin52");
    named(skinMenu_->addAction(QStringLiteral("标准windows")), "windows1");

    QMenu* help = bar->addMenu(QStringLiteral("帮助(&H)"));
    helpAction_ =
        named(help->addAction(icon(IconRole::Help), QStringLiteral("查看使用帮助")), "N11");
    help->addSeparator();
    aboutAction_ =
        named(help->addAction(icon(IconRole::About), QStringLiteral("关于Varnelle...")), "N37");
}

}  // namespace varnelle::gui
