/*
 * Runs the open-target dialog: the user picks a program file, may tick deep scan, and opening it
 * resets the main window's tables, binds the project to that file and starts the scan window. The
 * read-only path box is filled only through choose(), called by the browse button, which also
 * keeps the file name label and targetPath_ in step. Opening hands control to the main window
 * (TQX) and the scan window (TForm9), both reached through windows_ when the button is clicked.
 */
#include "tdig.hpp"

#include <QCheckBox>
#include <QFileInfo>
#include <QFrame>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QToolButton>

#include "file_filter.hpp"
#include "gui_fonts.hpp"
#include "icons.hpp"
#include "project/project_paths.hpp"
#include "tform9.hpp"
#include "tqx.hpp"
#include "ui.hpp"

namespace varnelle::gui {

namespace {
// The row of the deep scan check box, under the file name.
constexpr int kDeepRow = 22;
}  // namespace


namespace {

// Creates a label as a child of `parent`, names it for lookup and places it at a fixed rectangle;
// the caller keeps the returned pointer.
QLabel* label(QWidget* parent, const char* name, const QString& text, QRect geometry) {
    auto* l = new QLabel(text, parent);
    l->setObjectName(QString::fromLatin1(name));
    l->setGeometry(geometry);
    return l;
}

}  // namespace

TDIG::TDIG(Ui& ui, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint), ui_(ui) {
    setObjectName(QStringLiteral("DIG"));
    setWindowTitle(QStringLiteral("对话框"));
    setFont(songFontPoints(9));
    // The deep scan row adds kDeepRow pixels: the window, page and top frame grow by 22, and every
    // control below the check box moves down 22, e.g. the open button sits at y 100 instead of 78.
    setFixedSize(297, 141 + kDeepRow);
    QFont bold = font();
    bold.setBold(true);

    NEW_page = new QStackedWidget(this);
    NEW_page->setObjectName(QStringLiteral("NEW_page"));
    NEW_page->setGeometry(0, 0, 297, 141 + kDeepRow);
    TabSheet1 = new QWidget;
    TabSheet1->setObjectName(QStringLiteral("TabSheet1"));
    NEW_page->addWidget(TabSheet1);

    Bevel1 = new QFrame(TabSheet1);
    Bevel1->setFrameStyle(QFrame::Box | QFrame::Sunken);
    Bevel1->setGeometry(6, 6, 285, 62 + kDeepRow);
    Label1 = label(TabSheet1, "Label1", QStringLiteral("选择要打开的VB程序："), {14, 12, 200, 14});
    Edit1 = new QLineEdit(TabSheet1);
    Edit1->setObjectName(QStringLiteral("Edit1"));
    // Read-only so the path can only arrive through choose(), which keeps the edit, the name label
    // and targetPath_ in agreement.
    Edit1->setReadOnly(true);
    Edit1->setGeometry(14, 29, 240, 20);
    QPalette grey = Edit1->palette();
    grey.setColor(QPalette::Base, QColor(0xc0, 0xc0, 0xc0));
    Edit1->setPalette(grey);
    BitBtn3 = new QToolButton(TabSheet1);
    BitBtn3->setObjectName(QStringLiteral("BitBtn3"));
    BitBtn3->setIcon(icon(IconRole::Open));
    BitBtn3->setGeometry(259, 28, 24, 22);

    Image1 = new QLabel(TabSheet1);
    Image1->setObjectName(QStringLiteral("Image1"));
    Image1->setPixmap(icon(IconRole::Ascii).pixmap(16, 16));
    Image1->setGeometry(14, 51, 16, 16);
    Label4 = label(TabSheet1, "Label4", QStringLiteral("文件名:"), {34, 52, 50, 14});
    Label4->setFont(bold);
    Label5 = label(TabSheet1, "Label5", QStringLiteral("未知"), {86, 52, 198, 14});
    Label5->setFont(bold);
    Label5->setAlignment(Qt::AlignCenter);
    CheckBox1 = new QCheckBox(QStringLiteral("深度扫描（推荐）"), TabSheet1);
    CheckBox1->setObjectName(QStringLiteral("CheckBox1"));
    CheckBox1->setToolTip(QStringLiteral("读取窗体自身的结构：找到每个窗体的标题、控件数组、提示文字、列表项等全部字串，"
                                         "加字与减字须在同一窗体内配平"));
    CheckBox1->setGeometry(14, 70, 260, 18);

    Bevel2 = new QFrame(TabSheet1);
    Bevel2->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    Bevel2->setGeometry(6, 74 + kDeepRow, 200, 61);
    Label2 = label(TabSheet1, "Label2",
                   QStringLiteral("注意：请在打开前确认该程序是VB编译的程序，本程序无法汉化非VB程序"),
                   {12, 78 + kDeepRow, 188, 53});
    Label2->setWordWrap(true);

    BitBtn1 = new QPushButton(QStringLiteral("打开"), TabSheet1);
    BitBtn1->setObjectName(QStringLiteral("BitBtn1"));
    BitBtn1->setIcon(icon(IconRole::Open));
    BitBtn1->setGeometry(214, 78 + kDeepRow, 77, 25);
    BitBtn1->setDefault(true);
    BitBtn2 = new QPushButton(QStringLiteral("取消"), TabSheet1);
    BitBtn2->setObjectName(QStringLiteral("BitBtn2"));
    BitBtn2->setIcon(icon(IconRole::Cancel));
    BitBtn2->setGeometry(214, 109 + kDeepRow, 77, 25);

    connect(BitBtn3, &QToolButton::clicked, this, &TDIG::BitBtn3Click);
    connect(BitBtn1, &QPushButton::clicked, this, &TDIG::BitBtn1Click);
    connect(BitBtn2, &QPushButton::clicked, this, &TDIG::BitBtn2Click);
}

void TDIG::choose(const QString& fullPath) {
    Edit1->setText(fullPath);
    Label5->setText(QFileInfo(fullPath).fileName());
    // Converted through UTF-16 so non-Latin characters in the path survive into the filesystem
    // path used for binding and scanning.
    targetPath_ = std::filesystem::path(fullPath.toStdU16String());
}

void TDIG::showOnFirstPage() {
    NEW_page->setCurrentIndex(0);
    exec();
}

void TDIG::setOpenEnabled(bool on) { BitBtn1->setEnabled(on); }

void TDIG::BitBtn3Click() {
    const auto chosen =
        ui_.chooseFile(this, QString::fromUtf8(kBrowseTitle), qtFileFilter(QString::fromUtf8(kBrowseFilter)));
    // A cancelled file chooser leaves the previous choice untouched.
    if (!chosen) return;
    choose(*chosen);
}

void TDIG::BitBtn1Click() {
    TQX* qx = windows_.QX;
    TForm9* form9 = windows_.Form9;
    // A scan still filling the tables would mix its rows with the new target's.
    if (!BitBtn1->isEnabled() || (form9 && form9->scanRunning())) return;
    // The dialog closes first; the tables are cleared before the project is rebound so no rows of
    // the previous target remain, and the deep flag chosen here decides both the binding and which
    // columns the main window shows.
    accept();
    qx->clearTables();
    qx->GroupBox1->setEnabled(true);
    const bool deep = CheckBox1->isChecked();
    qx->project().bind(targetPath_, deep);
    qx->showDeepColumns(deep);
    if (qx->project().paths()) {
        // The project folder and the working copy: failures are not reported here; a
        // missing working copy is reported by the command that needs it.
        (void)prepareProject(*qx->project().paths());
    }
    // The scan window starts its scan on its own activation, with the same target and deep flag.
    form9->showForScan(targetPath_, deep);
}

void TDIG::BitBtn2Click() { reject(); }

}  // namespace varnelle::gui
