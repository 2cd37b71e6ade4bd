// The replace-options page of the dictionary dialog and its "替换" command.
#include <QComboBox>
#include <QLineEdit>
#include <QStackedWidget>
#include <filesystem>

#include "edit/balance.hpp"
#include "tform6.hpp"
#include "tform9.hpp"
#include "thh.hpp"
#include "thh_widgets.hpp"
#include "tqx.hpp"
#include "ui.hpp"

namespace varnelle::gui {

namespace fs = std::filesystem;

namespace {

// Passes the size explicitly, so the view does not need to end in a null character.
QString fromUtf8(std::string_view s) {
    return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size()));
}

// Returns the prefix followed by "True" or "False". An empty path counts as absent without
// touching the file system. The error_code overload keeps a failing check, such as a permission
// error, from throwing; that case also reads "False".
QString existence(const QString& prefix, const fs::path& path) {
    std::error_code ec;
    const bool there = !path.empty() && fs::exists(path, ec);
    return prefix + (there ? QStringLiteral("True") : QStringLiteral("False"));
}

// Places the combo through thh_widgets::placed with its object name and geometry, then makes it
// editable, so the user can type a value that is not in the list.
QComboBox* editableCombo(QWidget* parent, const char* name, QRect geometry) {
    auto* c = thh_widgets::placed(new QComboBox(parent), name, geometry);
    c->setEditable(true);
    // Typed names are options of this run only; they do not join the list.
    c->setInsertPolicy(QComboBox::NoInsert);
    return c;
}

}  // namespace

// Builds the page on TabSheet2 and stores each control in a member. patchOptions later reads its
// state from those members, so renaming or dropping one breaks that method too.
void THH::buildReplacePage() {
    using namespace thh_widgets;
    QWidget* page = TabSheet2;
    frame(page, {4, 4, 225, 258});
    pageTitle(page, IconRole::Replace, QStringLiteral("替换字串"), "Label5", Label5);

    GroupBox6 = group(page, "GroupBox6", QStringLiteral("替换选项"), {10, 34, 106, 62});
    CheckBox3 =
        checkBox(GroupBox6, "CheckBox3", QStringLiteral("ASCII字串"), {10, 18, 92, 18}, true);
    CheckBox4 =
        checkBox(GroupBox6, "CheckBox4", QStringLiteral("Unicode字串"), {10, 38, 92, 18}, true);

    GroupBox7 = group(page, "GroupBox7", QStringLiteral("替换类型"), {122, 34, 101, 124});
    CheckBox6 = checkBox(GroupBox7, "CheckBox6", QStringLiteral("普通替换"), {8, 18, 88, 18}, true);
    CheckBox7 = checkBox(GroupBox7, "CheckBox7", QStringLiteral("加字调整"), {8, 38, 88, 18}, true);
    CheckBox5 = checkBox(GroupBox7, "CheckBox5", QStringLiteral("字体调整"), {8, 58, 88, 18}, true);
    auto* line = new QFrame(GroupBox7);
    line->setFrameStyle(QFrame::HLine | QFrame::Sunken);
    line->setGeometry(8, 80, 86, 2);
    Label6 = label(GroupBox7, "Label6", QStringLiteral("来源文件"), {8, 86, 90, 16});
    Label8 = label(GroupBox7, "Label8", QStringLiteral("目标文件"), {8, 104, 90, 16});

    GroupBox8 = group(page, "GroupBox8", QStringLiteral("字库文件"), {10, 164, 213, 64});
    ComboBox1 = editableCombo(GroupBox8, "ComboBox1", {8, 16, 104, 20});
    for (const char* name : kLanguageDllChoices) ComboBox1->addItem(QString::fromUtf8(name));
    // On an editable combo this sets the edit text even when the value is not one of the added
    // items.
    ComboBox1->setCurrentText(QStringLiteral("VB6CHS.DLL"));
    Label7 = label(GroupBox8, "Label7", QStringLiteral("语系："), {118, 18, 36, 16});
    ComboBox2 = editableCombo(GroupBox8, "ComboBox2", {152, 16, 53, 20});
    // The charset is free text here; it is only checked by checkPatchOptions when the run starts.
    ComboBox2->setCurrentText(QStringLiteral("134"));
    CheckBox9 = checkBox(GroupBox8, "CheckBox9", QStringLiteral("字库缺失时仍可运行"),
                         {8, 40, 197, 18}, true);
    CheckBox9->setToolTip(QStringLiteral(
        "在程序头的备用字库项写入“*”：找不到上面的字库文件时，程序改用运行库自带的资源"));

    BitBtn5 = button(page, "BitBtn5", QStringLiteral("替换"), IconRole::Replace, {22, 104, 80, 25});
    BitBtn4 = button(page, "BitBtn4", QStringLiteral("退出"), IconRole::Cancel, {22, 234, 80, 25});

    connect(BitBtn5, &QPushButton::clicked, this, &THH::BitBtn5Click);
    // The quit button reuses the BitBtn1Click handler rather than having one of its own.
    connect(BitBtn4, &QPushButton::clicked, this, &THH::BitBtn1Click);
}

// Without an open main window, both paths stay empty, so both labels read "False". The texts set
// here replace the captions given at build time.
void THH::fillReplaceLabels() {
    std::optional<ProjectPaths> paths;
    if (windows_.QX) paths = windows_.QX->project().paths();
    Label6->setText(
        existence(QStringLiteral("来源文件:"), paths ? paths->targetPath() : fs::path()));
    Label8->setText(
        existence(QStringLiteral("替换文件:"), paths ? paths->workingCopy() : fs::path()));
}

// Takes a snapshot of the checkboxes and combo texts at call time. The combo texts are converted
// with toStdString, so they are stored as UTF-8.
PatchOptions THH::patchOptions() const {
    PatchOptions o;
    o.ascii = CheckBox3->isChecked();
    o.unicode = CheckBox4->isChecked();
    o.normal = CheckBox6->isChecked();
    o.addChar = CheckBox7->isChecked();
    o.fonts = CheckBox5->isChecked();
    o.languageDll = ComboBox1->currentText().toStdString();
    o.charset = ComboBox2->currentText().toStdString();
    o.fallback = CheckBox9->isChecked();
    return o;
}

// The run button and the two other page buttons are switched together, so all three are either
// enabled or disabled at once.
void THH::setRunLocked(bool locked) {
    for (QPushButton* b : {BitBtn2, BitBtn3, BitBtn5}) b->setEnabled(!locked);
}

// The enabled check also stops direct calls while a run is locked. accept() closes the dialog
// before any check, so each refusal message appears over the main window, and the dialog stays
// closed after a refusal. The checks run in order: scan, then balance, then options. Form6 starts
// only when all three pass.
void THH::BitBtn5Click() {
    if (!BitBtn5->isEnabled() || !windows_.QX || !windows_.Form6) return;
    accept();
    TQX* qx = windows_.QX;
    // A scan still filling the tables would hand the run half of them.
    if (windows_.Form9 && windows_.Form9->scanRunning()) {
        ui_.inform(qx, QStringLiteral("正在搜索字串，请在搜索结束后再替换。"));
        return;
    }
    // Only the ASCII rows are checked for balance here.
    if (!checkBalance(qx->project().tables().ascii.rows())) {
        ui_.inform(qx, fromUtf8(kUnbalancedMessage));
        return;
    }
    // Options that cannot be written are refused before any file is touched.
    const PatchOptions options = patchOptions();
    if (const auto checked = checkPatchOptions(options); !checked) {
        ui_.error(qx, fromUtf8(checked.error().describe()));
        return;
    }
    windows_.Form6->showForRun(qx->project().paths(), options);
}

}  // namespace varnelle::gui
