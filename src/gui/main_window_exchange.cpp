// The main window's translators' files: export of the tables as XLIFF, PO or TMX, and import
// of such a file's translations into the tables.
#include <QAction>
#include <QDir>
#include <QFileInfo>
#include <QMenu>
#include <QSettings>

#include "appearance/skin_settings.hpp"
#include "dictionary_dialog.hpp"
#include "import_refusals_dialog.hpp"
#include "interchange/exchange_file.hpp"
#include "main_window.hpp"
#include "project/project_paths.hpp"
#include "prompts.hpp"
#include "qt_text.hpp"
#include "scan_progress_window.hpp"
#include "table_history.hpp"
#include "workspace/output_guard.hpp"

namespace varnelle::gui {

namespace {

// The save dialog is given these exact strings, and chosenFormat compares the returned filter
// against them, so each filter and its constant must stay identical. XLIFF 1.2 and 2.0 share their
// extensions, so only the filter tells them apart.
const QString kXliff12Filter = QStringLiteral("XLIFF 1.2 (*.xlf *.xliff)");
const QString kXliff20Filter = QStringLiteral("XLIFF 2.0 (*.xlf *.xliff)");
const QString kPoFilter = QStringLiteral("PO (*.po)");
const QString kTmxFilter = QStringLiteral("TMX 翻译记忆库 (*.tmx)");

// A bit mask: 1 is the ASCII table and 2 the Unicode table. lastExportContent reads 3, meaning
// both tables, when nothing is stored.
constexpr auto kExportTablesKey = "export/tables";      // 1: ASCII, 2: Unicode
constexpr auto kExportStatusesKey = "export/statuses";  // status names, as on the command line

// The last export's choice, kept for the next one.
ExportContent lastExportContent() {
    // Without a stored status list, the statuses keep ExportContent's defaults. A stored list
    // replaces them wholly, matched by keyword, and any name that matches no status is dropped.
    // Example: tables stored as 2 gives Unicode only, and a stored empty list leaves no status, so
    // a default-constructed ExportContent is returned instead.
    const auto settings = openProductSettings();
    ExportContent content;
    const int tables = settings->value(kExportTablesKey, 3).toInt();
    content.ascii = (tables & 1) != 0;
    content.unicode = (tables & 2) != 0;
    if (settings->contains(kExportStatusesKey)) {
        const QStringList names = settings->value(kExportStatusesKey).toStringList();
        content.statuses = {};
        for (const RowStatus s : kAllRowStatuses)
            if (names.contains(fromUtf8(statusKeyword(s)))) content.statuses.add(s);
    }
    // A choice that writes nothing is no choice to offer again.
    if ((!content.ascii && !content.unicode) || content.statuses.empty()) return {};
    return content;
}

// Writes the same mask and keyword list that lastExportContent reads back, with the statuses in
// kAllRowStatuses order.
void keepExportContent(const ExportContent& content) {
    const auto settings = openProductSettings();
    settings->setValue(kExportTablesKey, (content.ascii ? 1 : 0) | (content.unicode ? 2 : 0));
    QStringList names;
    for (const RowStatus s : kAllRowStatuses)
        if (content.statuses.contains(s)) names << fromUtf8(statusKeyword(s));
    settings->setValue(kExportStatusesKey, names);
}

// The format the user chose: by the dialog's filter, else by the file's extension.
interchange::ExchangeFormat chosenFormat(const QString& file, const QString& filter) {
    // The filter is checked first because ".xlf" alone cannot pick between XLIFF 1.2 and 2.0; only
    // an unmatched filter falls through to the suffix. Example: "a.TMX" with an unknown filter
    // lowercases to "tmx" and gives TMX, while "a.txt" falls through to XLIFF 1.2.
    if (filter == kXliff20Filter) return interchange::ExchangeFormat::Xliff20;
    if (filter == kPoFilter) return interchange::ExchangeFormat::Po;
    if (filter == kTmxFilter) return interchange::ExchangeFormat::Tmx;
    if (filter == kXliff12Filter) return interchange::ExchangeFormat::Xliff12;
    const QString suffix = QFileInfo(file).suffix().toLower();
    if (suffix == QStringLiteral("po")) return interchange::ExchangeFormat::Po;
    if (suffix == QStringLiteral("tmx")) return interchange::ExchangeFormat::Tmx;
    return interchange::ExchangeFormat::Xliff12;
}

}  // namespace

void MainWindow::addExchangeActions(QMenu* file) {
    QAction* exportAction = file->addAction(QStringLiteral("导出翻译文件…"));
    exportAction->setObjectName(QStringLiteral("exportTranslationFile"));
    QAction* importAction = file->addAction(QStringLiteral("导入翻译文件…"));
    importAction->setObjectName(QStringLiteral("importTranslationFile"));
    connect(exportAction, &QAction::triggered, this, &MainWindow::exportTranslationFile);
    connect(importAction, &QAction::triggered, this, &MainWindow::importTranslationFile);
}

void MainWindow::exportTranslationFile() {
    if (!project_.paths()) {
        prompts_.inform(this, QStringLiteral("请先打开汉化工程。"));
        return;
    }
    interchange::ExportOptions options;
    options.allowGrowth = controller_.formsMayMove();
    options.original =
        interchange::exchangeOriginalName(project_.paths()->targetPath(), project_.codePage());
    // Copies the base options by value and overlays only the dialog's three choices, so the
    // preview count and the real export share the same growth and original-name settings.
    const auto withContent = [options](const ExportContent& content) {
        interchange::ExportOptions chosen = options;
        chosen.ascii = content.ascii;
        chosen.unicode = content.unicode;
        chosen.statuses = content.statuses;
        return chosen;
    };
    // The dialog starts from the last kept choice. For each choice it asks about, the callback
    // runs a whole exportProject over the tables and returns only its unit count; nothing reaches
    // the disk here.
    const auto content =
        prompts_.chooseExportContent(this, lastExportContent(), [&](const ExportContent& choice) {
            return interchange::exportProject(project_.tables(), withContent(choice)).units.size();
        });
    if (!content) return;
    // Kept before the file dialog, so cancelling the save still remembers the content chosen.
    keepExportContent(*content);
    options = withContent(*content);

    // Beside the program, named after it and the target language: "Setup.zh-CN.xlf".
    const QFileInfo program(fromPath(project_.paths()->targetPath()));
    // Example: a target "Setup.exe" with language tag "zh-CN" gives "Setup.zh-CN.xlf" in the same
    // folder. completeBaseName drops only the last suffix, so "a.b.exe" keeps "a.b".
    const QString suggested = program.dir().filePath(
        program.completeBaseName() + QStringLiteral(".") +
        fromUtf8(std::string(project_.codePage().language().tag)) + QStringLiteral(".xlf"));
    QString filter = kXliff12Filter;
    const auto file = prompts_.chooseSaveFile(
        this, QStringLiteral("导出翻译文件"),
        QStringList{kXliff12Filter, kXliff20Filter, kPoFilter, kTmxFilter}.join(u";;"), &filter,
        suggested);
    if (!file) return;
    const auto format = chosenFormat(*file, filter);
    // Writing over the program, a project file or the user's own files would destroy them.
    if (auto allowed =
            checkOutputFile(toPath(*file), "导出", {.target = project_.paths()->targetPath()});
        !allowed) {
        prompts_.error(this, fromUtf8(allowed.error().describe()));
        return;
    }

    // The exporter gets the final options, including allowGrowth and the original name set above.
    // Its result counts the units written and those left out, and the left-out line is added only
    // when that count is nonzero.
    const auto written =
        interchange::exportExchangeFile(project_.tables(), toPath(*file), format, options);
    if (!written) {
        prompts_.error(this, fromUtf8(written.error().describe()));
        return;
    }
    QString text = QStringLiteral("已导出 %1 条字串。").arg(written->units);
    if (written->leftOut) {
        text +=
            QStringLiteral("\n%1 条字串含有无法写入翻译文件的字符（非 GBK 或控制字符），未导出。")
                .arg(written->leftOut);
    }
    prompts_.inform(this, text);
}

void MainWindow::importTranslationFile() {
    if (!project_.paths()) {
        prompts_.inform(this, QStringLiteral("请先打开汉化工程。"));
        return;
    }
    // A patch run reads the tables and a scan is still filling them: neither may change.
    if (controller_.editingLocked() || controller_.scanRunning()) {
        prompts_.inform(this, QStringLiteral("正在搜索字串或替换，请在结束后再导入。"));
        return;
    }
    // No format is passed on: readExchangeFile receives only the path and the target language, so
    // the filters here only narrow what the dialog lists.
    const auto file =
        prompts_.chooseFile(this, QStringLiteral("导入翻译文件"),
                            QStringLiteral("翻译文件 (*.xlf *.xliff *.po *.tmx);;") +
                                QStringList{kXliff12Filter, kPoFilter, kTmxFilter}.join(u";;") +
                                QStringLiteral(";;所有文件 (*)"));
    if (!file) return;
    // The file is read and parsed before the history step, so a failed read leaves the tables and
    // the undo history untouched.
    const auto read = interchange::readExchangeFile(toPath(*file), project_.codePage().language());
    if (!read) {
        prompts_.error(this, fromUtf8(read.error().describe()));
        return;
    }

    // One undoable step; the history refreshes the views and the project is saved.
    QString text;
    std::optional<interchange::ImportReport> imported;
    // text and imported are captured by reference so the report's summary and its byId part
    // outlive the step. formsMayMove is read inside the step, at the moment the tables change.
    history_->applyTables(QStringLiteral("导入翻译文件"), TableSet{true, true, false, false},
                          [&](ProjectTables& tables) {
                              const bool formsMayMove = controller_.formsMayMove();
                              const auto report = interchange::importExchangeFile(
                                  tables, *read, {.allowGrowth = formsMayMove});
                              text = fromUtf8(report.summaryText());
                              // The refusals grouped by reason, each with its first units.
                              for (const std::string& line : report.detailLines())
                                  text += QStringLiteral("\n") + fromUtf8(line);
                              imported = report.byId;
                          });
    showStringInfo();
    prompts_.inform(this, text);
    // Every unit not taken, each leading to its row.
    auto* refusals = findChild<ImportRefusalsDialog*>(QString(), Qt::FindDirectChildrenOnly);
    // When the lambda did not run, or all three lists are empty, an open dialog is hidden so it
    // never shows an earlier import's refusals.
    if (imported && (!imported->refused.empty() || !imported->sourceMismatches.empty() ||
                     !imported->unknownIds.empty())) {
        if (!refusals) {
            refusals = new ImportRefusalsDialog(this);
            connect(refusals, &ImportRefusalsDialog::rowChosen, this, &MainWindow::showTableRow);
        }
        refusals->fill(*imported, project_.tables());
        refusals->show();
        refusals->raise();
    } else if (refusals) {
        refusals->hide();
    }
}

}  // namespace varnelle::gui
