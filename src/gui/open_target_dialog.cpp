/*
 * Builds a fixed-layout dialog that picks a program file, the scan depth and the translation
 * language, and hands them on as one OpenChoice. A file arrives either through browse, which asks
 * Prompts for a path, or through a direct call to choose. Both end in choose, which stores the
 * path and restores the language saved in that program's project. showOnFirstPage runs the dialog
 * modally. openChosenTarget closes it, stores the deep-scan choice in the product settings and
 * emits openRequested, unless setOpenEnabled has switched opening off.
 */
#include "open_target_dialog.hpp"

#include <QCheckBox>
#include <QComboBox>
#include <QFileInfo>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QToolButton>

#include "appearance/skin_settings.hpp"
#include "dictionary_dialog.hpp"
#include "file_filter.hpp"
#include "gui_fonts.hpp"
#include "icons.hpp"
#include "patch/patch_options.hpp"
#include "project/project_paths.hpp"
#include "project/working_copy.hpp"
#include "prompts.hpp"
#include "qt_text.hpp"
#include "scan/scan_run.hpp"
#include "scan_progress_window.hpp"
#include "session/project_language.hpp"
#include "text/code_page.hpp"
#include "text/target_language.hpp"

namespace varnelle::gui {

namespace {
// The settings key that remembers the deep-scan choice of the last open.
constexpr char kDeepScanKey[] = "DeepScan";
}  // namespace

namespace {

// The row of the deep scan check box, under the file name.
constexpr int kDeepRow = 22;

// The new label is owned by parent and placed at an absolute position, like every widget on this
// page; no layout manages them.
QLabel* label(QWidget* parent, const char* name, const QString& text, QRect geometry) {
    auto* l = new QLabel(text, parent);
    l->setObjectName(QString::fromLatin1(name));
    l->setGeometry(geometry);
    return l;
}

}  // namespace

// Every widget sits at fixed coordinates on the one page of the stack. kDeepRow moves everything
// below the path row down to make room for the deep-scan row: the note frame starts at y = 74 + 22
// = 96, and the window is 141 + 22 = 163 pixels high.
OpenTargetDialog::OpenTargetDialog(Prompts& prompts, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint),
      prompts_(prompts) {
    setObjectName(QStringLiteral("DIG"));
    setWindowTitle(QStringLiteral("打开 VB 程序"));
    setFont(songFontPoints(9));
    setFixedSize(297, 141 + kDeepRow);
    QFont bold = font();
    bold.setBold(true);

    pageStack_ = new QStackedWidget(this);
    pageStack_->setObjectName(QStringLiteral("NEW_page"));
    pageStack_->setGeometry(0, 0, 297, 141 + kDeepRow);
    page_ = new QWidget;
    page_->setObjectName(QStringLiteral("TabSheet1"));
    pageStack_->addWidget(page_);

    fileFrame_ = new QFrame(page_);
    fileFrame_->setFrameStyle(QFrame::Box | QFrame::Sunken);
    fileFrame_->setGeometry(6, 6, 285, 62 + kDeepRow);
    captionLabel_ =
        label(page_, "Label1", QStringLiteral("选择要打开的VB程序："), {14, 12, 200, 14});
    pathEdit_ = new QLineEdit(page_);
    pathEdit_->setObjectName(QStringLiteral("Edit1"));
    // Read-only, so the shown path changes only through choose, never by typing.
    pathEdit_->setReadOnly(true);
    pathEdit_->setGeometry(14, 29, 240, 20);
    QPalette grey = pathEdit_->palette();
    grey.setColor(QPalette::Base, QColor(0xc0, 0xc0, 0xc0));
    pathEdit_->setPalette(grey);
    browseButton_ = new QToolButton(page_);
    browseButton_->setObjectName(QStringLiteral("BitBtn3"));
    browseButton_->setIcon(icon(IconRole::Open));
    browseButton_->setGeometry(259, 28, 24, 22);

    fileIcon_ = new QLabel(page_);
    fileIcon_->setObjectName(QStringLiteral("Image1"));
    fileIcon_->setPixmap(icon(IconRole::Ascii).pixmap(16, 16));
    fileIcon_->setGeometry(14, 51, 16, 16);
    fileNameCaption_ = label(page_, "Label4", QStringLiteral("文件名:"), {34, 52, 50, 14});
    fileNameCaption_->setFont(bold);
    fileNameLabel_ = label(page_, "Label5", QStringLiteral("未知"), {86, 52, 198, 14});
    fileNameLabel_->setFont(bold);
    fileNameLabel_->setAlignment(Qt::AlignCenter);
    deepScanBox_ = new QCheckBox(QStringLiteral("深度扫描（推荐）"), page_);
    deepScanBox_->setObjectName(QStringLiteral("CheckBox1"));
    deepScanBox_->setToolTip(QStringLiteral(
        "读取窗体自身的结构：找到每个窗体的标题、控件数组、提示文字、列表项等全部字串，"
        "加字与减字须在同一窗体内配平"));
    deepScanBox_->setGeometry(14, 70, 128, 18);
    languageBox_ = new QComboBox(page_);
    languageBox_->setObjectName(QStringLiteral("LanguageBox"));
    languageBox_->setToolTip(QStringLiteral(
        "译成哪种语言：决定字串按哪个代码页计算字节、字体的字符集和程序头的语言 DLL。"
        "每个项目一种语言，记在项目里"));
    // Each item stores its language's tag as user data. choose looks items up by that tag and
    // openChosenTarget reads it back, so the tag, not the display name or the index, identifies a
    // language.
    for (const auto& l : targetLanguages())
        languageBox_->addItem(fromUtf8(languageDisplayName(l)), QString::fromLatin1(l.tag.data(), static_cast<int>(l.tag.size())));
    languageBox_->setGeometry(146, 68, 137, 21);
    // Checked unless the user chose otherwise last time.
    deepScanBox_->setChecked(openProductSettings()->value(kDeepScanKey, true).toBool());

    noteFrame_ = new QFrame(page_);
    noteFrame_->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    noteFrame_->setGeometry(6, 74 + kDeepRow, 200, 61);
    noteLabel_ =
        label(page_, "Label2",
              QStringLiteral("注意：请在打开前确认该程序是VB编译的程序，本程序无法汉化非VB程序"),
              {12, 78 + kDeepRow, 188, 53});
    noteLabel_->setWordWrap(true);

    openButton_ = new QPushButton(QStringLiteral("打开"), page_);
    openButton_->setObjectName(QStringLiteral("BitBtn1"));
    openButton_->setIcon(icon(IconRole::Open));
    openButton_->setGeometry(214, 78 + kDeepRow, 77, 25);
    openButton_->setDefault(true);
    cancelButton_ = new QPushButton(QStringLiteral("取消"), page_);
    cancelButton_->setObjectName(QStringLiteral("BitBtn2"));
    cancelButton_->setIcon(icon(IconRole::Cancel));
    cancelButton_->setGeometry(214, 109 + kDeepRow, 77, 25);

    connect(browseButton_, &QToolButton::clicked, this, &OpenTargetDialog::browse);
    connect(openButton_, &QPushButton::clicked, this, &OpenTargetDialog::openChosenTarget);
    connect(cancelButton_, &QPushButton::clicked, this, &QDialog::reject);
}

void OpenTargetDialog::choose(const QString& fullPath) {
    pathEdit_->setText(fullPath);
    fileNameLabel_->setText(QFileInfo(fullPath).fileName());
    targetPath_ = toPath(fullPath);
    // The language the program's project was saved with (Simplified Chinese for a new one).
    if (!targetPath_.empty()) {
        // Asks the project bound to this target for its saved language. When none comes back, the
        // box keeps whatever item it showed before.
        if (auto saved = projectLanguage(ProjectPaths(targetPath_), std::nullopt)) {
            const int i = languageBox_->findData(
                QString::fromLatin1(saved->tag.data(), static_cast<int>(saved->tag.size())));
            // findData returns -1 for a tag the box does not list, and the current selection is
            // then left as it is.
            if (i >= 0) languageBox_->setCurrentIndex(i);
        }
    }
}

void OpenTargetDialog::showOnFirstPage() {
    pageStack_->setCurrentIndex(0);
    // exec blocks here until openChosenTarget accepts or Cancel rejects.
    exec();
}

void OpenTargetDialog::setOpenEnabled(bool on) {
    openButton_->setEnabled(on);
}

void OpenTargetDialog::browse() {
    const auto chosen =
        prompts_.chooseFile(this, fromUtf8(kBrowseTitle), qtFileFilter(fromUtf8(kBrowseFilter)));
    // A cancelled file dialog gives no value and leaves the previous choice untouched.
    if (!chosen) return;
    choose(*chosen);
}

void OpenTargetDialog::openChosenTarget() {
    // Off while a scan fills the tables: its rows would mix with the new target's.
    if (!openButton_->isEnabled()) return;
    // accept hides the dialog and ends the modal exec started by showOnFirstPage. The widgets keep
    // their values, so they can still be read below.
    accept();
    const bool deep = deepScanBox_->isChecked();
    // The constructor reads this key, with true as its default, so the next dialog built starts
    // with the same deep-scan state.
    openProductSettings()->setValue(kDeepScanKey, deep);
    // The language goes out as the UTF-8 form of the tag stored in the current item's data.
    emit openRequested({.target = targetPath_,
                        .languageTag = toUtf8(languageBox_->currentData().toString()),
                        .deep = deep});
}

}  // namespace varnelle::gui
