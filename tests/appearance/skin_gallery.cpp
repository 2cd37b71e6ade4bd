// Renders a window laid out like the workbench's main window, the entry editor and a popup
// menu under each shipped skin, and writes skinN.png per skin and skins-contact-sheet.png.
//
//   varnelle_skin_gallery SKIN_FOLDER OUTPUT_FOLDER
//
// Run with QT_QPA_PLATFORM=offscreen where there is no display.
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QDir>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPainter>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QStatusBar>
#include <QStyle>
#include <QTabWidget>
#include <QTableWidget>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

#include "appearance/about_box.hpp"
#include "appearance/heiti_font.hpp"
#include "appearance/link_label.hpp"
#include "appearance/skin_choice.hpp"
#include "appearance/skin_data.hpp"

using namespace varnelle;

namespace {

QIcon icon(QStyle::StandardPixmap which) {
    return qApp->style()->standardIcon(which);
}

std::unique_ptr<QMainWindow> mainWindow() {
    auto window = std::make_unique<QMainWindow>();
    window->setWindowTitle("Varnelle V0.99 Beta 0216");
    for (const char* title : {"文件(&F)", "调试(&D)", "辅助(&T)", "帮助(&H)"}) {
        window->menuBar()->addMenu(QString::fromUtf8(title));
    }
    auto* tools = window->addToolBar("ToolBar1");
    tools->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    tools->setMovable(false);
    tools->addAction(icon(QStyle::SP_DirOpenIcon), "打开");
    tools->addSeparator();
    tools->addAction(icon(QStyle::SP_FileDialogDetailedView), "加字检查...");
    tools->addSeparator();
    tools->addAction(icon(QStyle::SP_MediaPlay), "测试");
    tools->addAction(icon(QStyle::SP_BrowserReload), "还原");
    tools->addSeparator();
    tools->addAction(icon(QStyle::SP_MessageBoxInformation), "关于");
    tools->addAction(icon(QStyle::SP_DialogHelpButton), "帮助");

    auto* central = new QWidget;
    auto* column = new QGroupBox(central);
    column->setGeometry(8, 6, 81, 473);
    const char* commands[] = {"ASCII",    "Unicode",  "字体调整", "字典汉化",
                              "替换字串", "软件目录", "在线教程"};
    const QStyle::StandardPixmap icons[] = {
        QStyle::SP_FileIcon,        QStyle::SP_FileLinkIcon,
        QStyle::SP_DesktopIcon,     QStyle::SP_FileDialogContentsView,
        QStyle::SP_BrowserReload,   QStyle::SP_DirIcon,
        QStyle::SP_DialogHelpButton};
    for (int i = 0; i < 7; ++i) {
        auto* b = new QToolButton(column);
        b->setText(QString::fromUtf8(commands[i]));
        b->setIcon(icon(icons[i]));
        b->setIconSize(QSize(24, 24));
        b->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
        b->setGeometry(8, 14 + 64 * i, 65, 57);
        if (i == 0) b->setDown(true);
    }

    auto* table = new QTableWidget(24, 9, central);
    table->setGeometry(96, 2, 689, 409);
    table->setHorizontalHeaderLabels(
        {"偏移量", "原文字串", "翻译字串", "控件名", "块", "原长度", "现长度", "替换", "标志"});
    table->verticalHeader()->hide();
    table->setSelectionBehavior(QAbstractItemView::SelectRows);
    const int widths[] = {60, 150, 150, 60, 36, 48, 48, 36, 60};
    for (int c = 0; c < 9; ++c) table->setColumnWidth(c, widths[c]);
    const char* originals[] = {"&File",   "&Open...", "E&xit", "OK",          "Cancel",
                               "Options", "Help",     "About", "Save &As...", "Find Next"};
    const char* translations[] = {"文件(&F)",      "打开(&O)...", "退出(&X)", "确定",
                                  "取消",          "Options",     "帮助",     "关于",
                                  "另存为(&A)...", "Find Next"};
    for (int r = 0; r < 24; ++r) {
        const int k = r % 10;
        const QString orig = QString::fromUtf8(originals[k]);
        const QString tran = QString::fromUtf8(translations[k]);
        const int ol = orig.toLocal8Bit().size();
        const QStringList cells{QString::number(4120 + 37 * r),
                                orig,
                                tran,
                                QStringLiteral("Command%1").arg(k + 1),
                                QString::number(1 + r / 8),
                                QString::number(ol),
                                QString::number(ol),
                                "00",
                                k == 3 ? "+2" : (k == 4 ? "-2" : "*")};
        for (int c = 0; c < 9; ++c) table->setItem(r, c, new QTableWidgetItem(cells[c]));
        table->item(r, 0)->setIcon(
            icon(orig == tran ? QStyle::SP_FileIcon : QStyle::SP_DialogApplyButton));
    }
    table->verticalHeader()->setDefaultSectionSize(20);
    table->selectRow(3);

    auto* info = new QTabWidget(central);
    info->setGeometry(96, 416, 544, 68);
    auto* page = new QWidget;
    auto* title = new QLabel("字串信息", page);
    QFont bold = title->font();
    bold.setBold(true);
    title->setFont(bold);
    title->setGeometry(8, 4, 80, 16);
    const char* heads[] = {"原字串长度", "现字串长度", "所在的模块", "挪用字节数"};
    const char* values[] = {"6", "4", "1"};
    for (int i = 0; i < 4; ++i) {
        auto* h = new QLabel(QString::fromUtf8(heads[i]), page);
        h->setGeometry(96 + 96 * i, 4, 90, 16);
        if (i < 3) {
            auto* v = new QLabel(QString::fromUtf8(values[i]), page);
            v->setGeometry(120 + 96 * i, 22, 40, 16);
        }
    }
    auto* spare = new QSpinBox(page);
    spare->setGeometry(384, 20, 52, 22);
    spare->setValue(2);
    auto* modify = new QPushButton("修改", page);
    modify->setGeometry(444, 18, 60, 24);
    info->addTab(page, "字串信息");
    info->addTab(new QWidget, "相关提示");
    info->addTab(new QWidget, "新手指引");

    auto* links = new QGroupBox(central);
    links->setGeometry(644, 420, 141, 60);
    auto* l1 = new LinkLabel("立刻访问官方网站", links);
    l1->setGeometry(10, 10, 120, 18);
    auto* l2 = new LinkLabel("报告问题或者建议", links);
    l2->setGeometry(10, 34, 120, 18);

    window->setCentralWidget(central);
    auto* progress = new QProgressBar;
    progress->setValue(62);
    progress->setFixedWidth(180);
    window->statusBar()->addWidget(new QLabel("正在搜索ASCII字串..."));
    window->statusBar()->addPermanentWidget(progress);
    window->resize(797, 600);
    return window;
}

std::unique_ptr<QDialog> editorDialog() {
    auto dialog = std::make_unique<QDialog>();
    dialog->setWindowTitle("翻译英文字串");
    dialog->resize(418, 290);
    auto* original = new QPlainTextEdit("Cancel", dialog.get());
    original->setReadOnly(true);
    original->setGeometry(8, 8, 402, 70);
    auto* translation = new QPlainTextEdit("取消", dialog.get());
    translation->setGeometry(8, 86, 402, 70);
    auto* fill = new QGroupBox("填充类型", dialog.get());
    fill->setGeometry(8, 162, 150, 84);
    auto* empty = new QRadioButton("空串", fill);
    empty->setGeometry(12, 24, 120, 20);
    empty->setChecked(true);
    auto* space = new QRadioButton("空格", fill);
    space->setGeometry(12, 50, 120, 20);
    auto* l1 = new QLabel("原长度：   6", dialog.get());
    l1->setGeometry(176, 170, 110, 18);
    auto* l2 = new QLabel("现长度：   4", dialog.get());
    l2->setGeometry(176, 194, 110, 18);
    auto* scope = new QCheckBox("ASCII字串", dialog.get());
    scope->setGeometry(176, 222, 100, 20);
    scope->setChecked(true);
    auto* unicode = new QCheckBox("Unicode字串", dialog.get());
    unicode->setGeometry(176, 248, 110, 20);
    auto* combo = new QComboBox(dialog.get());
    combo->setEditable(true);
    combo->addItems({"VB6CHS.DLL", "VB5CHS.DLL"});
    combo->setGeometry(296, 220, 114, 24);
    auto* ok = new QPushButton("确定", dialog.get());
    ok->setGeometry(296, 166, 114, 26);
    ok->setDefault(true);
    auto* close = new QPushButton("关闭", dialog.get());
    close->setGeometry(296, 194, 114, 24);
    auto* off = new QPushButton("不可用", dialog.get());
    off->setGeometry(296, 252, 114, 26);
    off->setEnabled(false);
    return dialog;
}

std::unique_ptr<QMenu> popupMenu() {
    auto menu = std::make_unique<QMenu>();
    menu->addAction(icon(QStyle::SP_TrashIcon), "从列表删除该字串");
    menu->addAction(icon(QStyle::SP_DialogCancelButton), "取消对字串的汉化");
    menu->addSeparator();
    menu->addAction(icon(QStyle::SP_DialogResetButton), "去除加减字标志");
    auto* disabled = menu->addAction("修改为8号字");
    disabled->setEnabled(false);
    auto* sub = menu->addMenu("选择界面");
    sub->addAction("XP界面");
    menu->setActiveAction(menu->actions().at(1));
    menu->adjustSize();
    return menu;
}

QImage shot(const QString& caption) {
    auto window = mainWindow();
    auto dialog = editorDialog();
    auto menu = popupMenu();
    AboutBox about(nullptr, [](const QString&) {});
    const QPixmap w = window->grab();
    const QPixmap d = dialog->grab();
    const QPixmap m = menu->grab();
    const QPixmap a = about.grab();
    const int margin = 16;
    const int right = std::max(d.width(), m.width() + margin + a.width());
    QImage out(w.width() + right + 3 * margin,
               std::max(w.height(), d.height() + margin + a.height()) + 2 * margin + 30,
               QImage::Format_RGB32);
    out.fill(QColor(0x30, 0x33, 0x38));
    QPainter p(&out);
    QFont f = heitiFont(13);
    p.setFont(f);
    p.setPen(Qt::white);
    p.drawText(QRect(margin, 6, out.width(), 28), Qt::AlignLeft | Qt::AlignVCenter, caption);
    p.drawPixmap(margin, 36, w);
    p.drawPixmap(2 * margin + w.width(), 36, d);
    p.drawPixmap(2 * margin + w.width(), 36 + d.height() + margin, m);
    p.drawPixmap(3 * margin + w.width() + m.width(), 36 + d.height() + margin, a);
    return out;
}

}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    if (argc < 3) {
        qWarning("usage: varnelle_skin_gallery SKIN_FOLDER OUTPUT_FOLDER");
        return 2;
    }
    const QDir skins(QString::fromLocal8Bit(argv[1]));
    const QDir out(QString::fromLocal8Bit(argv[2]));
    QDir().mkpath(out.path());
    app.setFont(QFont(QStringLiteral("Noto Sans CJK SC"), 9));

    // In file order, skin1 ... skin6, each under its menu caption.
    std::vector<std::pair<QString, QImage>> shots;
    for (int n = 1; n <= 6; ++n) {
        const QString file = QStringLiteral("skin%1.skn").arg(n);
        QString caption = file;
        for (const SkinChoice& c : kSkinChoices) {
            if (QString::fromUtf8(c.file.data(), qsizetype(c.file.size())) == file) {
                caption = QString::fromUtf8(c.caption.data(), qsizetype(c.caption.size())) +
                          QStringLiteral("  (") + file + ')';
            }
        }
        SkinData skin;
        if (!skin.loadSkin(skins.filePath(file))) {
            qWarning("cannot read %s", qPrintable(skins.filePath(file)));
            return 1;
        }
        const QImage image = shot(caption);
        image.save(out.filePath(QStringLiteral("skin%1.png").arg(n)));
        shots.emplace_back(caption, image);
        skin.setActive(false);
    }

    // Contact sheet: two columns, three rows, each picture at half size.
    const QSize cell = shots.front().second.size() / 2;
    QImage sheet(cell.width() * 2 + 12, cell.height() * 3 + 16, QImage::Format_RGB32);
    sheet.fill(QColor(0x20, 0x22, 0x26));
    QPainter p(&sheet);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    for (std::size_t i = 0; i < shots.size(); ++i) {
        const int x = 4 + static_cast<int>(i % 2) * (cell.width() + 4);
        const int y = 4 + static_cast<int>(i / 2) * (cell.height() + 4);
        p.drawImage(QRect(QPoint(x, y), cell), shots[i].second);
    }
    p.end();
    sheet.save(out.filePath(QStringLiteral("skins-contact-sheet.png")));
    return 0;
}
