// The replace-options page of the dictionary dialog and its "替换" command.
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QSignalBlocker>
#include <QStackedWidget>
#include <filesystem>

#include "dictionary_dialog.hpp"
#include "dictionary_dialog_widgets.hpp"
#include "edit/balance.hpp"
#include "patch_progress_window.hpp"
#include "project_controller.hpp"
#include "prompts.hpp"
#include "qt_text.hpp"
#include "scan_progress_window.hpp"

namespace varnelle::gui {

namespace fs = std::filesystem;

namespace {

// Returns the prefix followed by the present or absent word. An empty path counts as absent
// without touching the disk. The error_code overload turns a failed check, such as a folder that
// cannot be read, into absent instead of an exception.
QString existence(const QString& prefix, const fs::path& path) {
    std::error_code ec;
    const bool there = !path.empty() && fs::exists(path, ec);
    return prefix + (there ? QStringLiteral("存在") : QStringLiteral("不存在"));
}

// Editable, so a DLL name or character set that is not in the list can still be typed.
QComboBox* editableCombo(QWidget* parent, const char* name, QRect geometry) {
    auto* c = dialog_widgets::placed(new QComboBox(parent), name, geometry);
    c->setEditable(true);
    // Typed names are options of this run only; they do not join the list.
    c->setInsertPolicy(QComboBox::NoInsert);
    return c;
}

}  // namespace

// Builds the replace page's controls at fixed positions inside replacePage_, which must already
// exist. The object names given here are the keys that replaceSettings and applyReplaceSettings
// use, so renaming a control loses its saved value.
void DictionaryDialog::buildReplacePage() {
    using namespace dialog_widgets;
    QWidget* page = replacePage_;
    frame(page, {4, 4, 225, 302});
    pageTitle(page, IconRole::Replace, QStringLiteral("替换字串"), "Label5", replaceTitle_);

    replaceScopeGroup_ = group(page, "GroupBox6", QStringLiteral("替换选项"), {10, 34, 106, 62});
    replaceAsciiBox_ = checkBox(replaceScopeGroup_, "CheckBox3", QStringLiteral("ASCII字串"),
                                {10, 18, 92, 18}, true);
    replaceUnicodeBox_ = checkBox(replaceScopeGroup_, "CheckBox4", QStringLiteral("Unicode字串"),
                                  {10, 38, 92, 18}, true);

    passGroup_ = group(page, "GroupBox7", QStringLiteral("替换类型"), {122, 34, 101, 124});
    normalPassBox_ =
        checkBox(passGroup_, "CheckBox6", QStringLiteral("普通替换"), {8, 18, 88, 18}, true);
    addCharPassBox_ =
        checkBox(passGroup_, "CheckBox7", QStringLiteral("加字调整"), {8, 38, 88, 18}, true);
    fontPassBox_ =
        checkBox(passGroup_, "CheckBox5", QStringLiteral("字体调整"), {8, 58, 88, 18}, true);
    auto* line = new QFrame(passGroup_);
    line->setFrameStyle(QFrame::HLine | QFrame::Sunken);
    line->setGeometry(8, 80, 86, 2);
    sourceFileLabel_ = label(passGroup_, "Label6", QStringLiteral("来源文件"), {8, 86, 90, 16});
    workingFileLabel_ = label(passGroup_, "Label8", QStringLiteral("目标文件"), {8, 104, 90, 16});

    languageGroup_ = group(page, "GroupBox8", QStringLiteral("字库文件"), {10, 164, 213, 64});
    languageDllBox_ = editableCombo(languageGroup_, "ComboBox1", {8, 16, 104, 20});
    for (const char* name : kLanguageDllChoices) languageDllBox_->addItem(fromUtf8(name));
    languageDllBox_->setCurrentText(QStringLiteral("VB6CHS.DLL"));
    charsetCaption_ = label(languageGroup_, "Label7", QStringLiteral("语系："), {118, 18, 36, 16});
    charsetBox_ = editableCombo(languageGroup_, "ComboBox2", {152, 16, 53, 20});
    charsetBox_->setCurrentText(QStringLiteral("134"));
    fallbackBox_ = checkBox(languageGroup_, "CheckBox9", QStringLiteral("字库缺失时仍可运行"),
                            {8, 40, 197, 18}, true);
    fallbackBox_->setToolTip(QStringLiteral(
        "在程序头的备用字库项写入“*”：找不到上面的字库文件时，程序改用运行库自带的资源"));

    replaceButton_ =
        button(page, "BitBtn5", QStringLiteral("替换"), IconRole::Replace, {22, 104, 80, 25});
    // Forms read from their own structure can grow without donors: rebuilt and moved where
    // there is room. Only for the deep scan's rows; checked unless the user says otherwise.
    moveFormsBox_ = checkBox(page, "CheckBox10", QStringLiteral("允许搬移窗体以容纳加长的译文"),
                             {10, 232, 213, 18}, true);
    moveFormsBox_->setToolTip(QStringLiteral(
        "加长的译文不必由同一窗体中缩短的字串让出字节：窗体数据重新生成，放到程序中有空间的地方"));
    // The choice is the project's (the checks, the balance list and the imports read it): the
    // box shows the controller's value and sets it.
    moveFormsBox_->setChecked(controller_.formsMayMoveChosen());
    // Two-way binding: a click sets the project's choice, and a change made elsewhere shows here.
    // QCheckBox emits toggled only when its state really changes, so the echo from
    // formsMayMoveChanged ends after one round and does not loop.
    connect(moveFormsBox_, &QCheckBox::toggled, &controller_, &ProjectController::setFormsMayMove);
    connect(&controller_, &ProjectController::formsMayMoveChanged, moveFormsBox_,
            &QCheckBox::setChecked);
    chineseFacesBox_ = checkBox(page, "CheckBox11", QStringLiteral("换用中文字体名（宋体）"), {10, 252, 213, 18}, true);
    chineseFacesBox_->setToolTip(QStringLiteral(
        "MS Sans Serif、Tahoma 等西文字体没有中文字形：字体名字段放得下时改为“宋体”，否则保留原名，由字符集让系统替换"));
    replaceCloseButton_ =
        button(page, "BitBtn4", QStringLiteral("退出"), IconRole::Cancel, {22, 278, 80, 25});

    connect(replaceButton_, &QPushButton::clicked, this, &DictionaryDialog::startPatch);
    // findChildren searches every level, so boxes inside group boxes are wired too. A control
    // created after these loops would not be wired, so new options must be built above them.
    for (QCheckBox* box : page->findChildren<QCheckBox*>())
        connect(box, &QCheckBox::toggled, this, &DictionaryDialog::replaceOptionsChanged);
    for (QComboBox* box : page->findChildren<QComboBox*>())
        connect(box, &QComboBox::currentTextChanged, this, &DictionaryDialog::replaceOptionsChanged);
    connect(replaceCloseButton_, &QPushButton::clicked, this, &QDialog::reject);
}

// Re-reads the project on each call, so the file labels and the enabled state of moveFormsBox_
// follow a project opened since the page was last shown.
void DictionaryDialog::fillReplaceLabels() {
    // Moving forms applies to the deep scan's rows only.
    moveFormsBox_->setEnabled(controller_.project().deep());
    // With no project paths, both labels get an empty path and so read absent.
    std::optional<ProjectPaths> paths;
    paths = controller_.project().paths();
    sourceFileLabel_->setText(
        existence(QStringLiteral("来源文件:"), paths ? paths->targetPath() : fs::path()));
    workingFileLabel_->setText(
        existence(QStringLiteral("替换文件:"), paths ? paths->workingCopy() : fs::path()));
}

PatchOptions DictionaryDialog::patchOptions() const {
    PatchOptions o;
    o.ascii = replaceAsciiBox_->isChecked();
    o.unicode = replaceUnicodeBox_->isChecked();
    o.normal = normalPassBox_->isChecked();
    o.addChar = addCharPassBox_->isChecked();
    o.fonts = fontPassBox_->isChecked();
    o.languageDll = toUtf8(languageDllBox_->currentText());
    o.charset = toUtf8(charsetBox_->currentText());
    o.fallback = fallbackBox_->isChecked();
    // A disabled box, meaning the project has no deep scan, gives false even while it shows a
    // tick.
    o.allowMove = moveFormsBox_->isEnabled() && moveFormsBox_->isChecked();
    o.chineseFaceNames = chineseFacesBox_->isChecked();
    return o;
}

bool DictionaryDialog::formsMayMove() const {
    return controller_.formsMayMove();
}

void DictionaryDialog::setLanguageDllChoice(const QString& name) { languageDllBox_->setCurrentText(name); }

// Rebuilds the DLL list for the project's language and sets the defaults. The blockers keep these
// programmatic changes from emitting replaceOptionsChanged, so opening a project does not count as
// the user changing an option.
void DictionaryDialog::setProjectDefaults(const varnelle::Project& project) {
    const TargetLanguage& language = project.language();
    const QSignalBlocker a(languageDllBox_), b(charsetBox_), c(chineseFacesBox_);
    // Clearing first drops both the built-in list and any earlier project's list, so the choices
    // of two languages never mix.
    languageDllBox_->clear();
    for (const auto name : languageDllChoices(language)) languageDllBox_->addItem(fromUtf8(name));
    languageDllBox_->setCurrentText(fromUtf8(project.defaultLanguageDll()));
    charsetBox_->setCurrentText(QString::number(project.defaultCharset()));
    // The group names the project's language when it is not the default one.
    languageGroup_->setTitle(language.id == kDefaultTargetLanguage
                                 ? QStringLiteral("字库文件")
                                 : QStringLiteral("字库文件（%1）")
                                       .arg(fromUtf8(languageDisplayName(language))));
    // The face the fonts of Western dialog faces may get; a Western target keeps its faces.
    if (const auto face = language.suggestedFaceUtf8; !face.empty()) {
        chineseFacesBox_->setEnabled(true);
        chineseFacesBox_->setText(language.id == kDefaultTargetLanguage
                                      ? QStringLiteral("换用中文字体名（宋体）")
                                      : QStringLiteral("换用%1字体名（%2）")
                                            .arg(fromUtf8(languageDisplayName(language)),
                                                 fromUtf8(face)));
    } else {
        chineseFacesBox_->setEnabled(false);
        chineseFacesBox_->setText(QStringLiteral("保留原字体名（西文目标语言）"));
    }
}

// Each named check box is stored as "1" or "0" and each named combo box as its text, under
// "replace." plus the object name. For example, a ticked CheckBox3 gives replace.CheckBox3 = 1,
// and ComboBox2 showing 134 gives replace.ComboBox2 = 134. Unnamed controls are skipped.
std::map<std::string, std::string> DictionaryDialog::replaceSettings() const {
    std::map<std::string, std::string> settings;
    for (const QCheckBox* box : replacePage_->findChildren<QCheckBox*>()) {
        if (!box->objectName().isEmpty())
            settings["replace." + box->objectName().toStdString()] = box->isChecked() ? "1" : "0";
    }
    for (const QComboBox* box : replacePage_->findChildren<QComboBox*>()) {
        if (!box->objectName().isEmpty())
            settings["replace." + box->objectName().toStdString()] = toUtf8(box->currentText());
    }
    return settings;
}

// A control with no key keeps its current state, and any check-box value other than "1" unchecks
// it. The blockers silence each control while it is set, so neither replaceOptionsChanged nor the
// controller's setFormsMayMove is reached from here.
void DictionaryDialog::applyReplaceSettings(const std::map<std::string, std::string>& settings) {
    const auto value = [&](const QObject* o) -> const std::string* {
        const auto it = settings.find("replace." + o->objectName().toStdString());
        return it == settings.end() ? nullptr : &it->second;
    };
    for (QCheckBox* box : replacePage_->findChildren<QCheckBox*>()) {
        const QSignalBlocker block(box);
        if (const auto* v = value(box)) box->setChecked(*v == "1");
    }
    for (QComboBox* box : replacePage_->findChildren<QComboBox*>()) {
        const QSignalBlocker block(box);
        if (const auto* v = value(box)) box->setCurrentText(fromUtf8(*v));
    }
}

// Dereferences the dictionary page's translate and export buttons as well as the replace button,
// so both pages must be built first.
void DictionaryDialog::setRunLocked(bool locked) {
    for (QPushButton* b : {translateButton_, exportButton_, replaceButton_}) b->setEnabled(!locked);
}

// The enabled check makes the run lock hold even when this is called directly rather than by a
// click. accept() closes the dialog before the signal goes out.
void DictionaryDialog::startPatch() {
    if (!replaceButton_->isEnabled()) return;
    accept();
    emit patchRequested(patchOptions());
}

}  // namespace varnelle::gui
