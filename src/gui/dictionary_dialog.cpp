/*
 * A fixed-size dialog with two stacked pages, dictionary translation and string replacement,
 * opened on one of them by showOnPage. The dictionary page's scope boxes and dictionary choice
 * feed runDictionaryTranslation, which runs inside one history step on the project's tables. They
 * also feed exportProjectDictionaries, which writes the project's dictionaries. Questions and
 * messages from both commands reach the user through DialogPrompts, which wraps the shared Prompts
 * with this dialog as parent. Paths are read from the controller's project on each call, so the
 * labels and commands follow whichever project is open at that moment.
 */
#include "dictionary_dialog.hpp"

#include <QCheckBox>
#include <QCoreApplication>
#include <QFrame>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QStackedWidget>

#include "dict/dictionary_export.hpp"
#include "dict/dictionary_translation.hpp"
#include "dictionary_dialog_widgets.hpp"
#include "gui_fonts.hpp"
#include "icons.hpp"
#include "project/project_paths.hpp"
#include "project_controller.hpp"
#include "prompts.hpp"
#include "qt_text.hpp"
#include "table_history.hpp"

namespace varnelle::gui {

namespace fs = std::filesystem;

namespace {

// The dictionary commands' questions and messages, as message boxes over the dialog.
class DialogPrompts final : public DictionaryPrompts {
  public:
    // Adapter that keeps the dictionary code free of widgets. Every confirmation uses the common
    // question title, and every message is shown as information.
    DialogPrompts(Prompts& prompts, QWidget* parent) : prompts_(prompts), parent_(parent) {}
    bool confirm(std::string_view question) override {
        return prompts_.ask(parent_, fromUtf8(question), fromUtf8(kQuestionTitle));
    }
    void show(const DictionaryMessage& message) override {
        prompts_.inform(parent_, fromUtf8(message.text));
    }

  private:
    Prompts& prompts_;
    QWidget* parent_;
};

// An empty path, such as a project dictionary without a bound target, counts as missing. The
// error_code overload makes a failing check give false instead of throwing.
bool fileExists(const fs::path& path) {
    std::error_code ec;
    return !path.empty() && fs::exists(path, ec);
}

// The prefix is read as Latin-1, so it must be plain ASCII. The existence word is appended after
// the prefix's own padding.
QString existence(const char* prefix, bool exists) {
    return QString::fromLatin1(prefix) +
           (exists ? QStringLiteral("存在") : QStringLiteral("不存在"));
}

}  // namespace

DictionaryDialog::DictionaryDialog(Prompts& prompts, ProjectController& controller, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint),
      prompts_(prompts),
      controller_(controller) {
    setObjectName(QStringLiteral("HH"));
    setWindowTitle(QStringLiteral("字典汉化"));
    setFont(songFontPoints(9));
    // The page stack covers the whole fixed client area, and the widgets inside the pages are
    // placed by absolute geometry.
    setFixedSize(233, 310);
    pageStack_ = new QStackedWidget(this);
    pageStack_->setObjectName(QStringLiteral("PageControl1"));
    pageStack_->setGeometry(0, 0, 233, 310);
    dictionaryPage_ = new QWidget;
    dictionaryPage_->setObjectName(QStringLiteral("TabSheet1"));
    replacePage_ = new QWidget;
    replacePage_->setObjectName(QStringLiteral("TabSheet2"));
    pageStack_->addWidget(dictionaryPage_);
    pageStack_->addWidget(replacePage_);
    // Both pages are built once here. showOnPage only switches between them and refreshes their
    // labels.
    buildDictionaryPage();
    buildReplacePage();
}

void DictionaryDialog::buildDictionaryPage() {
    using namespace dialog_widgets;
    QWidget* page = dictionaryPage_;
    frame(page, {4, 4, 225, 302});
    pageTitle(page, IconRole::Dictionary, QStringLiteral("字典汉化"), "Label15", dictionaryTitle_);

    scopeGroup_ = group(page, "GroupBox2", QStringLiteral("选取作用范围"), {10, 34, 106, 62});
    asciiScopeBox_ =
        checkBox(scopeGroup_, "CheckBox1", QStringLiteral("ASCII字串"), {10, 18, 92, 18}, true);
    unicodeScopeBox_ =
        checkBox(scopeGroup_, "CheckBox2", QStringLiteral("Unicode字串"), {10, 38, 92, 18}, true);

    dictionaryChoiceGroup_ =
        group(page, "GroupBox3", QStringLiteral("选取字典"), {122, 34, 101, 62});
    basicDictionaryButton_ = radioButton(dictionaryChoiceGroup_, "RadioButton5",
                                         QStringLiteral("基本"), {10, 18, 80, 18}, true);
    projectDictionaryButton_ = radioButton(dictionaryChoiceGroup_, "RadioButton6",
                                           QStringLiteral("专用"), {10, 38, 80, 18}, false);

    // An untitled group for the three existence labels, whose text is set by fillDictionaryLabels.
    filesGroup_ = group(page, "GroupBox4", QString(), {10, 102, 138, 78});
    basicFileLabel_ = label(filesGroup_, "Label1", QString(), {8, 8, 124, 16});
    auto* line = new QFrame(filesGroup_);
    line->setFrameStyle(QFrame::HLine | QFrame::Sunken);
    line->setGeometry(8, 27, 122, 2);
    asciiFileLabel_ = label(filesGroup_, "Label3", QString(), {8, 33, 124, 16});
    unicodeFileLabel_ = label(filesGroup_, "Label4", QString(), {8, 53, 124, 16});

    // Read only when exporting, where its state is passed on to exportProjectDictionaries.
    exportUntranslatedBox_ =
        checkBox(page, "CheckBox8", QStringLiteral("提取未翻译字串"), {12, 188, 136, 18}, false);

    translateButton_ =
        button(page, "BitBtn2", QStringLiteral("汉化"), IconRole::Dictionary, {154, 106, 69, 25});
    exportButton_ =
        button(page, "BitBtn3", QStringLiteral("导出"), IconRole::Open, {154, 138, 69, 25});
    closeButton_ =
        button(page, "BitBtn1", QStringLiteral("退出"), IconRole::Cancel, {154, 228, 69, 25});

    connect(closeButton_, &QPushButton::clicked, this, &QDialog::reject);
    connect(translateButton_, &QPushButton::clicked, this, &DictionaryDialog::translateTables);
    connect(exportButton_, &QPushButton::clicked, this,
            &DictionaryDialog::exportProjectDictionaries);
}

fs::path DictionaryDialog::basicDictionary() const {
    // The basic dictionary of the open project's language.
    const TargetLanguage& language = controller_.project().codePage().language();
    // A non-empty programFolder_ takes the place of the application's own folder.
    if (!programFolder_.empty()) return basicDictionaryPath(programFolder_, language);
    return basicDictionaryPath(toPath(QCoreApplication::applicationDirPath()), language);
}

void DictionaryDialog::showOnPage(Page page) {
    // The labels are refreshed before exec, so they show the files as they are now. exec blocks
    // until the dialog is closed.
    preparePage(page);
    exec();
}

void DictionaryDialog::preparePage(Page page) {
    // The title names the page shown.
    setWindowTitle(page == Page::Dictionary ? QStringLiteral("字典汉化")
                                            : QStringLiteral("替换字串"));
    if (page == Page::Dictionary) {
        pageStack_->setCurrentWidget(dictionaryPage_);
        fillDictionaryLabels();
    } else {
        pageStack_->setCurrentWidget(replacePage_);
        fillReplaceLabels();
    }
}

void DictionaryDialog::fillDictionaryLabels() {
    std::optional<ProjectPaths> paths;
    // With no paths, both project dictionary labels read as missing.
    paths = controller_.project().paths();
    basicFileLabel_->setText(existence("BASIC  : ", fileExists(basicDictionary())));
    asciiFileLabel_->setText(existence("ASCII  : ", paths && fileExists(paths->asciiDictionary())));
    unicodeFileLabel_->setText(
        existence("UNICODE: ", paths && fileExists(paths->unicodeDictionary())));
}

DictionaryScope DictionaryDialog::scope() const {
    return {asciiScopeBox_->isChecked(), unicodeScopeBox_->isChecked()};
}

void DictionaryDialog::translateTables() {
    // Does nothing while the button is disabled, even when the slot is called directly.
    if (!translateButton_->isEnabled()) return;
    ProjectController* main = &controller_;
    const auto& paths = main->project().paths();
    // Without a bound target the project's dictionaries have no path: they count as missing.
    const DictionaryFiles files{basicDictionary(), paths ? paths->asciiDictionary() : fs::path(),
                                paths ? paths->unicodeDictionary() : fs::path()};
    const DictionaryChoice choice =
        projectDictionaryButton_->isChecked() ? DictionaryChoice::Project : DictionaryChoice::Basic;
    // Not const: the callback receives it by reference, and the boxes are set from it after the
    // run.
    DictionaryScope s = scope();
    DialogPrompts prompts(prompts_, this);
    // Stays empty if applyTables never calls the callback, and then no error is shown.
    std::optional<Expected<TranslationSummary>> result;
    // One step of the history, even when it stops part way: the lines applied before a stop
    // or a read failure stay applied, and one undo takes them back.
    main->history().applyTables(translateButton_->text(), {.ascii = s.ascii, .unicode = s.unicode},
                                [&](ProjectTables& tables) {
                                    result =
                                        runDictionaryTranslation(tables, files, choice, s, prompts);
                                });
    // A missing project dictionary unchecks its scope box for good.
    asciiScopeBox_->setChecked(s.ascii);
    unicodeScopeBox_->setChecked(s.unicode);
    // Only a failed result reaches the error prompt here. A successful summary is not shown by
    // this method.
    if (result && !*result) prompts_.error(this, fromUtf8(result->error().describe()));
}

void DictionaryDialog::exportProjectDictionaries() {
    if (!exportButton_->isEnabled()) return;
    const DictionaryScope s = scope();
    // Both boxes cleared means nothing to export, so it returns without a message.
    if (!s.ascii && !s.unicode) return;
    ProjectController* main = &controller_;
    const auto& paths = main->project().paths();
    // Without a bound target there is no path to write to, so the user is told and nothing is
    // written.
    if (!paths) {
        prompts_.error(this, QStringLiteral("没有打开的目标程序，无法导出字典。"));
        return;
    }
    DialogPrompts prompts(prompts_, this);
    // Qualified with varnelle:: because the unqualified name would find this member function
    // instead of the free export function.
    const auto result = varnelle::exportProjectDictionaries(main->project().tables(), *paths, s,
                                                  exportUntranslatedBox_->isChecked(), prompts);
    // Only a failure is reported here. Other messages come through the prompts during the export.
    if (!result) prompts_.error(this, fromUtf8(result.error().describe()));
}

}  // namespace varnelle::gui
