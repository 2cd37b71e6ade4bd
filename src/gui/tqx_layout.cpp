// The main window's controls, placed at fixed positions in a 797 x 531 client area.
#include <QAction>
#include <QComboBox>
#include <QFileSystemModel>
#include <QFrame>
#include <QGroupBox>
#include <QHeaderView>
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

#include "gui_fonts.hpp"
#include "icons.hpp"
#include "tqx.hpp"
#include "up_down.hpp"

namespace varnelle::gui {

namespace {

// Sets the Latin-1 object name and returns the same pointer with its own type, so a widget can be
// created, named and stored in a member in one expression.
template <typename W>
W* named(W* w, const char* name) {
    w->setObjectName(QString::fromLatin1(name));
    return w;
}

// The label is owned by `parent`. With no name it stays unnamed; these are fixed captions the code
// never looks up again. For bold, a copy of the font is changed and set back, because font()
// returns a copy.
QLabel* label(QWidget* parent, const QString& text, QRect geometry, const char* name = nullptr,
              bool bold = false) {
    auto* l = new QLabel(text, parent);
    if (name) l->setObjectName(QString::fromLatin1(name));
    l->setGeometry(geometry);
    if (bold) {
        QFont f = l->font();
        f.setBold(true);
        l->setFont(f);
    }
    return l;
}

// Underline, blue window text and a pointing-hand cursor make the label look clickable. Its clicks
// reach the window through the event filter installed at the end of buildInfoPanel.
QLabel* linkLabel(QWidget* parent, const char* name, const QString& text, QRect geometry) {
    QLabel* l = label(parent, text, geometry, name);
    QFont f = l->font();
    f.setUnderline(true);
    l->setFont(f);
    QPalette p = l->palette();
    p.setColor(QPalette::WindowText, Qt::blue);
    l->setPalette(p);
    l->setCursor(Qt::PointingHandCursor);
    // Skins colour link labels through this property; without a skin the palette's blue holds.
    l->setProperty("linkStyle", QStringLiteral("hot"));
    return l;
}

// Text sits under the icon, and the fixed size keeps every button in a group alike: 73 x 35 on the
// toolbar and 65 x 57 in the command column.
QToolButton* toolButton(QWidget* parent, const char* name, const QString& caption, IconRole role,
                        QSize size) {
    auto* b = named(new QToolButton(parent), name);
    b->setText(caption);
    b->setIcon(icon(role));
    b->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    b->setFixedSize(size);
    return b;
}

// A report-style table: whole-row, multi-row selection, no sorting, read-only. Rows
// all have one height and no per-row layout is kept, so very long tables stay cheap.
QTableView* tableView(QWidget* page, const char* name) {
    auto* v = named(new QTableView(page), name);
    // The view sits inside its 704 x 429 page with a margin: 7 + 689 = 696 across and 6 + 409 =
    // 415 down.
    v->setGeometry(7, 6, 689, 409);
    v->setShowGrid(false);
    v->setWordWrap(false);
    v->setSortingEnabled(false);
    v->setSelectionMode(QAbstractItemView::ExtendedSelection);
    v->setSelectionBehavior(QAbstractItemView::SelectRows);
    v->setEditTriggers(QAbstractItemView::NoEditTriggers);
    v->setIconSize(QSize(16, 16));
    // A right click is reported through customContextMenuRequested instead of opening a default
    // menu.
    v->setContextMenuPolicy(Qt::CustomContextMenu);
    v->verticalHeader()->hide();
    v->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    // Rows are at least 18 pixels high, otherwise the font height plus 4. A 16-pixel font gives
    // 20, and a 12-pixel one gives 18.
    v->verticalHeader()->setDefaultSectionSize(std::max(18, v->fontMetrics().height() + 4));
    QHeaderView* h = v->horizontalHeader();
    // The header takes no clicks, which matches the disabled sorting. The last column does not
    // stretch, and columns may be as narrow as 8 pixels, so the widths set for each column are
    // kept.
    h->setSectionsClickable(false);
    h->setSectionsMovable(false);
    h->setHighlightSections(false);
    h->setStretchLastSection(false);
    h->setMinimumSectionSize(8);
    h->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    return v;
}

}  // namespace

// The client area is set as the central widget at a fixed size, and every builder places its
// children in it at absolute coordinates. Siblings created later paint above earlier ones. This
// matters because the pages (from y 44 to 473) and the info panel (from y 464) overlap by 9
// pixels; building the info panel after the pages keeps it on top.
void TQX::buildLayout() {
    setObjectName(QStringLiteral("QX"));
    setWindowTitle(QStringLiteral("Varnelle V0.99 Beta 0216"));
    // The font is set before any child exists, so children inherit it and tableView's row height
    // is measured with this 12-pixel font.
    setFont(songFontPixels(12));

    auto* client = new QWidget(this);
    client->setFixedSize(797, 531);
    setCentralWidget(client);

    buildToolBar(client);
    buildCommandColumn(client);
    buildPages(client);
    buildInfoPanel(client);
    buildMenus();
}

// The frame is 41 pixels high across the full width, and the toolbar is inset 2 pixels on each
// side: 2 + 793 + 2 = 797 and 2 + 37 + 2 = 41. The buttons appear in the order they are added,
// with separators forming the groups ToolButton2 | ToolButton5 | ToolButton7, ToolButton8 |
// ToolButton13, ToolButton10.
void TQX::buildToolBar(QWidget* client) {
    CoolBar1 = named(new QFrame(client), "CoolBar1");
    CoolBar1->setFrameStyle(QFrame::Panel | QFrame::Raised);
    CoolBar1->setGeometry(0, 0, 797, 41);
    ToolBar1 = named(new QToolBar(CoolBar1), "ToolBar1");
    ToolBar1->setGeometry(2, 2, 793, 37);
    ToolBar1->setMovable(false);
    ToolBar1->setIconSize(QSize(16, 16));
    const QSize size(73, 35);
    ToolButton2 = toolButton(ToolBar1, "ToolButton2", QStringLiteral("打开"), IconRole::Open, size);
    ToolButton2->setToolTip(QStringLiteral("打开一个工程文件"));
    ToolButton5 = toolButton(ToolBar1, "ToolButton5", QStringLiteral("加字检查..."), IconRole::LengthFlag, size);
    ToolButton7 = toolButton(ToolBar1, "ToolButton7", QStringLiteral("测试"), IconRole::TestRun, size);
    ToolButton8 = toolButton(ToolBar1, "ToolButton8", QStringLiteral("还原"), IconRole::Restore, size);
    ToolButton13 = toolButton(ToolBar1, "ToolButton13", QStringLiteral("关于"), IconRole::About, size);
    ToolButton10 = toolButton(ToolBar1, "ToolButton10", QStringLiteral("帮助"), IconRole::Help, size);
    // With auto-raise, the buttons stay flat until the pointer is over them.
    for (auto* b : {ToolButton2, ToolButton5, ToolButton7, ToolButton8, ToolButton13, ToolButton10}) {
        b->setAutoRaise(true);
    }
    ToolBar1->addWidget(ToolButton2);
    ToolBar1->addSeparator();
    ToolBar1->addWidget(ToolButton5);
    ToolBar1->addSeparator();
    ToolBar1->addWidget(ToolButton7);
    ToolBar1->addWidget(ToolButton8);
    ToolBar1->addSeparator();
    ToolBar1->addWidget(ToolButton13);
    ToolBar1->addWidget(ToolButton10);
}

// The buttons stack in the listed order, not in their numeric order, at x 8 from y 12 in steps of
// 64 (57 high plus a 7-pixel gap). The seventh starts at 12 + 6 × 64 = 396 and ends at 453, inside
// the 473-pixel group box.
void TQX::buildCommandColumn(QWidget* client) {
    GroupBox1 = named(new QGroupBox(client), "GroupBox1");
    GroupBox1->setGeometry(8, 48, 81, 473);
    const QSize size(65, 57);
    BitBtn1 = toolButton(GroupBox1, "BitBtn1", QStringLiteral("ASCII"), IconRole::Ascii, size);
    BitBtn2 = toolButton(GroupBox1, "BitBtn2", QStringLiteral("Unicode"), IconRole::Unicode, size);
    BitBtn3 = toolButton(GroupBox1, "BitBtn3", QStringLiteral("字体调整"), IconRole::Font, size);
    BitBtn6 = toolButton(GroupBox1, "BitBtn6", QStringLiteral("字典汉化"), IconRole::Dictionary, size);
    BitBtn7 = toolButton(GroupBox1, "BitBtn7", QStringLiteral("替换字串"), IconRole::Replace, size);
    BitBtn4 = toolButton(GroupBox1, "BitBtn4", QStringLiteral("软件目录"), IconRole::Open, size);
    BitBtn5 = toolButton(GroupBox1, "BitBtn5", QStringLiteral("在线教程"), IconRole::Help, size);
    int top = 12;
    for (auto* b : {BitBtn1, BitBtn2, BitBtn3, BitBtn6, BitBtn7, BitBtn4, BitBtn5}) {
        b->setIconSize(QSize(24, 24));
        b->move(8, top);
        top += 64;
    }
    // Disabling the group box disables all seven buttons with it; the column starts unusable.
    GroupBox1->setEnabled(false);
}

// The pages are created without a parent, and addWidget makes YM their parent. Their indexes are
// GC_DIR 0, TabSheet2 1, TabSheet4 2 and TabSheet6 3. The three table pages each show one model:
// ASCII, Unicode and font.
void TQX::buildPages(QWidget* client) {
    YM = named(new QStackedWidget(client), "YM");
    YM->setGeometry(96, 44, 704, 429);
    GC_DIR = named(new QWidget, "GC_DIR");
    TabSheet2 = named(new QWidget, "TabSheet2");
    TabSheet4 = named(new QWidget, "TabSheet4");
    TabSheet6 = named(new QWidget, "TabSheet6");
    for (auto* page : {GC_DIR, TabSheet2, TabSheet4, TabSheet6}) YM->addWidget(page);

    ListView1 = tableView(TabSheet2, "ListView1");
    ListView2 = tableView(TabSheet4, "ListView2");
    ListView3 = tableView(TabSheet6, "ListView3");
    ListView1->setModel(asciiModel_);
    ListView2->setModel(unicodeModel_);
    ListView3->setModel(fontModel_);

    // The popup menus are owned by the window; nothing here shows them.
    PopupMenu1 = named(new QMenu(this), "PopupMenu1");
    PopupMenu3 = named(new QMenu(this), "PopupMenu3");
    PopupMenu2 = named(new QMenu(this), "PopupMenu2");

    buildFolderPage();
    // Index 1 is TabSheet2, so the ASCII table is the first page shown.
    YM->setCurrentIndex(1);
}

// The panel's pages are TabSheet3 (string information, index 0), TabSheet5 (hint, 1) and TabSheet8
// (newcomer guide, 2). GroupBox3 with two more link labels sits to the right of the panel.
void TQX::buildInfoPanel(QWidget* client) {
    PageControl1 = named(new QStackedWidget(client), "PageControl1");
    PageControl1->setGeometry(97, 464, 544, 65);
    TabSheet3 = named(new QWidget, "TabSheet3");
    TabSheet5 = named(new QWidget, "TabSheet5");
    TabSheet8 = named(new QWidget, "TabSheet8");
    for (auto* page : {TabSheet3, TabSheet5, TabSheet8}) PageControl1->addWidget(page);

    // String information.
    auto* info = new QLabel(TabSheet3);
    info->setPixmap(icon(IconRole::Ascii).pixmap(16, 16));
    info->setGeometry(6, 6, 16, 16);
    label(TabSheet3, QStringLiteral("字串信息"), {26, 7, 70, 14}, nullptr, true);
    label(TabSheet3, QStringLiteral("原字串长度"), {104, 8, 70, 14});
    // Label7, Label8 and Label11 start at "0"; Label8 alone is bold.
    Label7 = label(TabSheet3, QStringLiteral("0"), {104, 30, 70, 14}, "Label7");
    label(TabSheet3, QStringLiteral("现字串长度"), {184, 8, 70, 14});
    Label8 = label(TabSheet3, QStringLiteral("0"), {184, 30, 70, 14}, "Label8", true);
    label(TabSheet3, QStringLiteral("所在的模块"), {264, 8, 70, 14});
    Label11 = label(TabSheet3, QStringLiteral("0"), {264, 30, 70, 14}, "Label11");
    label(TabSheet3, QStringLiteral("挪用字节数"), {344, 8, 70, 14});
    Edit1 = named(new QLineEdit(QStringLiteral("0"), TabSheet3), "Edit1");
    // Edit1 ends at x 389, where UpDown1 begins, so the two sit flush.
    Edit1->setGeometry(344, 26, 45, 21);
    QFont bold = Edit1->font();
    bold.setBold(true);
    Edit1->setFont(bold);
    UpDown1 = named(new UpDown(TabSheet3), "UpDown1");
    UpDown1->setGeometry(389, 26, 16, 21);
    // A range of 0 to 0 means the value cannot move until the range is changed.
    UpDown1->setRange(0, 0);
    UpDown1->setAssociate(Edit1);
    Button2 = named(new QPushButton(QStringLiteral("修改"), TabSheet3), "Button2");
    Button2->setGeometry(420, 24, 65, 25);

    // Hint.
    label(TabSheet5, QStringLiteral("相关提示"), {6, 7, 70, 14}, nullptr, true);
    Memo3 = named(new QPlainTextEdit(TabSheet5), "Memo3");
    Memo3->setGeometry(84, 4, 450, 56);
    Memo3->setReadOnly(true);
    Memo3->setPlainText(QStringLiteral("Unicode字串的搜索和替换模块不支持加字调整，\n"
                                       "译文的长度请不要超过原文，以免程序无法运行。"));
    // The read-only hint gets a silver base colour instead of the usual editing background.
    QPalette silver = Memo3->palette();
    silver.setColor(QPalette::Base, QColor(0xc0, 0xc0, 0xc0));
    Memo3->setPalette(silver);

    // Newcomer guide.
    label(TabSheet8, QStringLiteral("新手指引"), {6, 7, 70, 14}, nullptr, true);
    Label19 = linkLabel(TabSheet8, "Label19", QStringLiteral("学习一下如何使用"), {84, 8, 200, 14});
    Label20 = linkLabel(TabSheet8, "Label20", QStringLiteral("到汉化爱好者交流社区看看"), {84, 32, 220, 14});
    // Index 2, the newcomer guide, is the page the panel starts on.
    PageControl1->setCurrentIndex(2);

    GroupBox3 = named(new QGroupBox(client), "GroupBox3");
    GroupBox3->setGeometry(640, 464, 145, 54);
    Label16 = linkLabel(GroupBox3, "Label16", QStringLiteral("立刻访问官方网站"), {16, 12, 120, 14});
    Label17 = linkLabel(GroupBox3, "Label17", QStringLiteral("报告问题或者建议"), {16, 32, 120, 14});
    // Mouse and other events of all four link labels go to the window's eventFilter before the
    // labels get them.
    for (auto* l : {Label19, Label20, Label16, Label17}) l->installEventFilter(this);
}

// "&" in each menu title gives the Alt key mnemonic. N9 is a submenu holding the skin choices. N10
// has the same role as ToolButton8, and setPatchRunning disables the two together.
void TQX::buildMenus() {
    QMenuBar* bar = menuBar();
    QMenu* file = bar->addMenu(QStringLiteral("文件(&F)"));
    N3 = named(file->addAction(icon(IconRole::Open), QStringLiteral("打开汉化工程")), "N3");
    file->addSeparator();
    N5 = named(file->addAction(QStringLiteral("退出程序")), "N5");

    QMenu* debug = bar->addMenu(QStringLiteral("调试(&D)"));
    N10 = named(debug->addAction(icon(IconRole::Restore), QStringLiteral("从备份还原")), "N10");
    N2 = named(debug->addAction(icon(IconRole::TestRun), QStringLiteral("测试程序")), "N2");

    QMenu* tools = bar->addMenu(QStringLiteral("辅助(&T)"));
    N9 = named(tools->addMenu(QStringLiteral("选择界面")), "N9");
    skin51 = named(N9->addAction(QStringLiteral("XP界面")), "skin51");
    skin11 = named(N9->addAction(QStringLiteral("灰色淡雅")), "skin11");
    skin21 = named(N9->addAction(QStringLiteral("黄金太阳")), "skin21");
    skin31 = named(N9->addAction(QStringLiteral("蓝色魅力")), "skin31");
    skin41 = named(N9->addAction(QStringLiteral("金属质感")), "skin41");
    skin52 = named(N9->addAction(QStringLiteral("灰色动力")), "skin52");
    windows1 = named(N9->addAction(QStringLiteral("标准windows")), "windows1");

    QMenu* help = bar->addMenu(QStringLiteral("帮助(&H)"));
    N11 = named(help->addAction(icon(IconRole::Help), QStringLiteral("查看使用帮助")), "N11");
    help->addSeparator();
    N37 = named(help->addAction(icon(IconRole::About), QStringLiteral("关于Varnelle...")), "N37");
}

}  // namespace varnelle::gui
