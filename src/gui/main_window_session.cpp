// The saved project seen from the main window: restoring it after a scan, saving every
// change at once, and the status bar line that sums up the work.

#include <QLabel>
#include <QStackedWidget>
#include <QStatusBar>

#include "dictionary_dialog.hpp"
#include "edit/translation_stats.hpp"
#include "entry_table_page.hpp"
#include "main_window.hpp"
#include "prompts.hpp"
#include "qt_text.hpp"
#include "session/project_language.hpp"
#include "table_history.hpp"
#include "text/code_page.hpp"

namespace varnelle::gui {

void MainWindow::buildProgressLine() {
    progressLine_ = new QLabel(this);
    progressLine_->setObjectName(QStringLiteral("ProgressLine"));
    progressLine_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    statusBar()->setObjectName(QStringLiteral("StatusBar1"));
    statusBar()->setSizeGripEnabled(false);
    // A permanent widget: a message shown for a while (a reopened project's summary) takes the
    // rest of the bar instead of being drawn over the counts.
    statusBar()->addPermanentWidget(progressLine_);
}

// Every change the history announces (a change, its undoing, its redoing) is saved at once:
// the rows named when one table changed in place, else the whole state.
void MainWindow::connectSession() {
    connect(history_, &TableHistory::tablesChanged, this, [this](const ChangeScope& scope) {
        const int tables =
            int(scope.ascii) + int(scope.unicode) + int(scope.font) + int(scope.controls);
        if (tables == 1 && scope.ascii && !scope.asciiRows.empty()) {
            saveSessionRows(TableKind::Ascii, scope.asciiRows);
        } else if (tables == 1 && scope.unicode && !scope.unicodeRows.empty()) {
            saveSessionRows(TableKind::Unicode, scope.unicodeRows);
        } else if (tables == 1 && scope.font && !scope.fontRows.empty()) {
            saveSessionRows(TableKind::Font, scope.fontRows);
        } else {
            saveSession();
        }
    });
    // What is saved is also kept in the translation memory.
    connect(history_, &TableHistory::tablesChanged, this, &MainWindow::recordIntoMemory);
}

void MainWindow::restoreSession() {
    if (!project_.isOpen()) return;
    varnelle::Project& project = project_.core();
    project.session().reset();
    Expected<void> restored;
    // The saved work changes rows (and removes the ones the translator deleted): one reset
    // of each view.
    asciiModel_->resetAround([&](AsciiTable&) {
        unicodeModel_->resetAround([&](UnicodeTable&) {
            fontModel_->resetAround([&](FontTable&) { restored = project.restore(); });
        });
    });
    if (!restored) {
        prompts_.error(this, fromUtf8(restored.error().describe()) +
                                 QStringLiteral("\n\n这次的修改不会保存。"));
        updateProgressLine();
        return;
    }
    auto& session = project.session();
    sessionErrorShown_ = false;
    // The replace options as the project keeps them (those of another language's project
    // would name the wrong DLL and character set), and the project's language.
    if (project.settingsOfThisLanguage()) controller_.restoreReplaceSettings(session->settings());
    saveReplaceSettings();
    if (session->carried())
        prompts_.inform(this, fromUtf8(session->summary()));
    else if (session->restored())
        statusBar()->showMessage(fromUtf8(session->summary()), 5000);
    updateProgressLine();
    refreshFormView();
}

namespace {

template <typename Row>
std::vector<Row> rowsAt(const EntryTable<Row>& table, const std::vector<std::size_t>& indexes) {
    std::vector<Row> rows;
    rows.reserve(indexes.size());
    for (std::size_t i : indexes) {
        if (i < table.count()) rows.push_back(table.at(i));
    }
    return rows;
}

}  // namespace

void MainWindow::saveReplaceSettings() {
    auto& session = project_.session();
    if (!session) return;
    auto settings = controller_.replaceSettings();
    settings[std::string(kLanguageSetting)] = std::string(project_.codePage().language().tag);
    if (auto saved = session->setSettings(std::move(settings)); !saved && !sessionErrorShown_) {
        sessionErrorShown_ = true;
        prompts_.error(this, QStringLiteral("无法保存项目：") + fromUtf8(saved.error().describe()));
    }
    takeExternalChanges();
}

void MainWindow::takeExternalChanges() {
    auto& session = project_.session();
    if (!session || !session->hasExternalChanges()) return;
    std::size_t taken = 0;
    asciiModel_->resetAround([&](AsciiTable&) {
        unicodeModel_->resetAround([&](UnicodeTable&) {
            fontModel_->resetAround(
                [&](FontTable&) { taken = session->takeExternalChanges(project_.tables()); });
        });
    });
    updateProgressLine();
    statusBar()->showMessage(
        QStringLiteral("另一个程序同时保存了这个项目：已载入它改动的 %1 行").arg(taken), 15000);
}

void MainWindow::saveSession() {
    updateProgressLine();
    auto& session = project_.session();
    if (!session) return;
    if (auto saved = session->saveAll(project_.tables()); !saved && !sessionErrorShown_) {
        // Said once per project: a full disk should not bury the translator in boxes.
        sessionErrorShown_ = true;
        prompts_.error(this, QStringLiteral("无法保存项目：") + fromUtf8(saved.error().describe()));
    }
    takeExternalChanges();
}

void MainWindow::saveSessionRows(TableKind table, const std::vector<std::size_t>& rows) {
    updateProgressLine();
    auto& session = project_.session();
    if (!session) return;
    const auto& t = project_.tables();
    Expected<void> saved;
    switch (table) {
        case TableKind::Ascii: {
            const auto r = rowsAt(t.ascii, rows);
            saved = session->saveRows(std::span<const AsciiEntry>(r));
            break;
        }
        case TableKind::Unicode: {
            const auto r = rowsAt(t.unicode, rows);
            saved = session->saveRows(std::span<const UnicodeEntry>(r));
            break;
        }
        case TableKind::Font: {
            const auto r = rowsAt(t.font, rows);
            saved = session->saveRows(std::span<const FontEntry>(r));
            break;
        }
    }
    if (!saved && !sessionErrorShown_) {
        sessionErrorShown_ = true;
        prompts_.error(this, QStringLiteral("无法保存项目：") + fromUtf8(saved.error().describe()));
    }
    takeExternalChanges();
}

void MainWindow::updateProgressLine() {
    if (!progressLine_) return;
    const auto& t = project_.tables();
    QString text;
    // The font page counts its own rows, not the text table shown before it.
    if (pageStack_ && pageStack_->currentWidget() == fontPage_) {
        std::size_t style = 0;
        std::size_t size = 0;
        for (const FontEntry& f : t.font.rows()) {
            style += f.changeStyle;
            size += f.changeSize;
        }
        if (!t.font.empty())
            text = QStringLiteral("字体 %1 项：修改字型 %2 项，修改字号 %3 项")
                       .arg(t.font.count())
                       .arg(style)
                       .arg(size);
        progressLine_->setText(text);
        return;
    }
    switch (editMode_) {
        case EditMode::Ascii:
            if (!t.ascii.empty())
                text = QStringLiteral("ASCII ") +
                       fromUtf8(translationStatsOf(t.ascii.rows()).text(true));
            break;
        case EditMode::Unicode:
            if (!t.unicode.empty())
                text = QStringLiteral("Unicode ") +
                       fromUtf8(translationStatsOf(t.unicode.rows()).text(false));
            break;
    }
    if (!project_.session() && (!t.ascii.empty() || !t.unicode.empty()))
        text += QStringLiteral("（未保存）");
    progressLine_->setText(text);
}

}  // namespace varnelle::gui
