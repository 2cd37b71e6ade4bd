/*
 * Runs the dictionary dialog, whose first page translates the ASCII and Unicode tables from a
 * dictionary file and exports the tables to the project's dictionary files. The page's labels
 * report whether the basic dictionary, found in programFolder_ or else the application folder, and
 * the two project dictionaries exist; project paths come from the main window reached through
 * windows_, and without a bound target they count as missing. Translation and export hand the main
 * window's tables to the dictionary functions, routing their questions and messages to message
 * boxes through DialogPrompts, and after translation the table models are told that every row
 * changed.
 */
#include "thh.hpp"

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
#include "gui_fonts.hpp"
#include "icons.hpp"
#include "project/project_paths.hpp"
#include "thh_widgets.hpp"
#include "tqx.hpp"
#include "ui.hpp"

namespace varnelle::gui {

namespace fs = std::filesystem;

namespace {

QString fromUtf8(std::string_view s) {
    return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size()));
}

// The dictionary commands' questions and messages, as message boxes over the dialog.
class DialogPrompts final : public DictionaryPrompts {
  public:
    // Keeps a reference to the Ui and a plain pointer to the parent dialog, so it must not outlive
    // either; the handlers create it on the stack for one command.
    DialogPrompts(Ui& ui, QWidget* parent) : ui_(ui), parent_(parent) {}
    bool confirm(std::string_view question) override {
        return ui_.ask(parent_, fromUtf8(question), fromUtf8(kQuestionTitle));
    }
    void show(const DictionaryMessage& message) override {
        ui_.inform(parent_, fromUtf8(message.text));
    }

  private:
    Ui& ui_;
    QWidget* parent_;
};

bool fileExists(const fs::path& path) {
    std::error_code ec;
    // An empty path, or one whose check fails with an error, counts as absent instead of throwing.
    return !path.empty() && fs::exists(path, ec);
}

// Produces the prefix followed by True or False, e.g. "ASCII  : True".
QString existence(const char* prefix, bool exists) {
    return QString::fromLatin1(prefix) +
           (exists ? QStringLiteral("True") : QStringLiteral("False"));
}

}  // namespace

THH::THH(Ui& ui, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint), ui_(ui) {
    setObjectName(QStringLiteral("HH"));
    setWindowTitle(QStringLiteral("字典汉化"));
    setFont(songFontPoints(9));
    setFixedSize(233, 266);
    PageControl1 = new QStackedWidget(this);
    PageControl1->setObjectName(QStringLiteral("PageControl1"));
    PageControl1->setGeometry(0, 0, 233, 266);
    TabSheet1 = new QWidget;
    TabSheet1->setObjectName(QStringLiteral("TabSheet1"));
    TabSheet2 = new QWidget;
    TabSheet2->setObjectName(QStringLiteral("TabSheet2"));
    PageControl1->addWidget(TabSheet1);
    PageControl1->addWidget(TabSheet2);
    // Both pages are built once here; showing the dialog later only switches between them.
    buildDictionaryPage();
    buildReplacePage();
}

void THH::buildDictionaryPage() {
    using namespace thh_widgets;
    QWidget* page = TabSheet1;
    frame(page, {4, 4, 225, 258});
    pageTitle(page, IconRole::Dictionary, QStringLiteral("字典汉化"), "Label15", Label15);

    GroupBox2 = group(page, "GroupBox2", QStringLiteral("选取作用范围"), {10, 34, 106, 62});
    CheckBox1 =
        checkBox(GroupBox2, "CheckBox1", QStringLiteral("ASCII字串"), {10, 18, 92, 18}, true);
    CheckBox2 =
        checkBox(GroupBox2, "CheckBox2", QStringLiteral("Unicode字串"), {10, 38, 92, 18}, true);

    GroupBox3 = group(page, "GroupBox3", QStringLiteral("选取字典"), {122, 34, 101, 62});
    RadioButton5 =
        radioButton(GroupBox3, "RadioButton5", QStringLiteral("基本"), {10, 18, 80, 18}, true);
    RadioButton6 =
        radioButton(GroupBox3, "RadioButton6", QStringLiteral("专用"), {10, 38, 80, 18}, false);

    GroupBox4 = group(page, "GroupBox4", QString(), {10, 102, 138, 78});
    Label1 = label(GroupBox4, "Label1", QString(), {8, 8, 124, 16});
    auto* line = new QFrame(GroupBox4);
    line->setFrameStyle(QFrame::HLine | QFrame::Sunken);
    line->setGeometry(8, 27, 122, 2);
    Label3 = label(GroupBox4, "Label3", QString(), {8, 33, 124, 16});
    Label4 = label(GroupBox4, "Label4", QString(), {8, 53, 124, 16});

    CheckBox8 =
        checkBox(page, "CheckBox8", QStringLiteral("提取未翻译字串"), {12, 188, 136, 18}, false);

    BitBtn2 =
        button(page, "BitBtn2", QStringLiteral("汉化"), IconRole::Dictionary, {154, 106, 69, 25});
    BitBtn3 = button(page, "BitBtn3", QStringLiteral("导出"), IconRole::Open, {154, 138, 69, 25});
    BitBtn1 = button(page, "BitBtn1", QStringLiteral("退出"), IconRole::Cancel, {154, 228, 69, 25});

    connect(BitBtn1, &QPushButton::clicked, this, &THH::BitBtn1Click);
    connect(BitBtn2, &QPushButton::clicked, this, &THH::BitBtn2Click);
    connect(BitBtn3, &QPushButton::clicked, this, &THH::BitBtn3Click);
}

fs::path THH::basicDictionary() const {
    // A folder set through setProgramFolder() wins; otherwise the running executable's folder is
    // used.
    if (!programFolder_.empty()) return basicDictionaryPath(programFolder_);
    return basicDictionaryPath(fs::path(QCoreApplication::applicationDirPath().toStdU16String()));
}

void THH::showOnPage(int page) {
    preparePage(page);
    exec();
}

void THH::preparePage(int page) {
    PageControl1->setCurrentIndex(page);
    // Any page other than 0 is treated as the replace page.
    if (page == 0) {
        fillDictionaryLabels();
    } else {
        fillReplaceLabels();
    }
}

void THH::fillDictionaryLabels() {
    std::optional<ProjectPaths> paths;
    // Without a main window or a bound project, paths stays empty and both project labels read
    // False.
    if (windows_.QX) paths = windows_.QX->project().paths();
    Label1->setText(existence("BASIC  : ", fileExists(basicDictionary())));
    Label3->setText(existence("ASCII  : ", paths && fileExists(paths->asciiDictionary())));
    Label4->setText(existence("UNICODE: ", paths && fileExists(paths->unicodeDictionary())));
}

DictionaryScope THH::scope() const {
    return {CheckBox1->isChecked(), CheckBox2->isChecked()};
}

void THH::BitBtn1Click() {
    reject();
}

void THH::BitBtn2Click() {
    if (!BitBtn2->isEnabled() || !windows_.QX) return;
    TQX* qx = windows_.QX;
    const auto& paths = qx->project().paths();
    // Without a bound target the project's dictionaries have no path: they count as missing.
    const DictionaryFiles files{basicDictionary(), paths ? paths->asciiDictionary() : fs::path(),
                                paths ? paths->unicodeDictionary() : fs::path()};
    const DictionaryChoice choice =
        RadioButton6->isChecked() ? DictionaryChoice::Project : DictionaryChoice::Basic;
    DictionaryScope s = scope();
    DialogPrompts prompts(ui_, this);
    const auto result = runDictionaryTranslation(qx->project().tables(), files, choice, s, prompts);
    // A missing project dictionary unchecks its scope box for good.
    CheckBox1->setChecked(s.ascii);
    CheckBox2->setChecked(s.unicode);
    // Lines applied before a stop or a read failure stay applied: show them either way.
    refreshTables();
    // The error box comes after the refresh, so the tables already show what was applied.
    if (!result) ui_.error(this, fromUtf8(result.error().describe()));
}

void THH::BitBtn3Click() {
    if (!BitBtn3->isEnabled() || !windows_.QX) return;
    const DictionaryScope s = scope();
    // With neither string table selected there is nothing to export, and no message is shown.
    if (!s.ascii && !s.unicode) return;
    TQX* qx = windows_.QX;
    const auto& paths = qx->project().paths();
    if (!paths) {
        ui_.error(this, QStringLiteral("没有打开的目标程序，无法导出字典。"));
        return;
    }
    DialogPrompts prompts(ui_, this);
    const auto result =
        exportDictionaries(qx->project().tables(), paths->asciiDictionary(),
                           paths->unicodeDictionary(), s, CheckBox8->isChecked(), prompts);
    if (!result) ui_.error(this, fromUtf8(result.error().describe()));
}

void THH::refreshTables() {
    // The callers check windows_.QX before reaching here.
    TQX* qx = windows_.QX;
    // Marks every row of each model as changed, e.g. rows 0 to 9 of a ten-row table, so the views
    // show the translated text.
    qx->asciiModel().rowsChanged(0, qx->asciiModel().rowCount() - 1);
    qx->unicodeModel().rowsChanged(0, qx->unicodeModel().rowCount() - 1);
}

}  // namespace varnelle::gui
