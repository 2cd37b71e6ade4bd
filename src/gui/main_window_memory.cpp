// The translation memory in the workbench: recording accepted translations as they are
// saved, filling rows from exact matches, giving an accepted translation to the row's
// repetitions, and the concordance search.
#include <QAction>
#include <QDir>
#include <QMenu>
#include <QSettings>
#include <QStandardPaths>
#include <QStatusBar>
#include <QThread>
#include <type_traits>
#include <utility>

#include "appearance/skin_settings.hpp"
#include "concordance_dialog.hpp"
#include "edit/repetitions.hpp"
#include "editor_pane.hpp"
#include "interchange/project_exchange.hpp"
#include "main_window.hpp"
#include "memory/project_memory.hpp"
#include "prompts.hpp"
#include "qt_text.hpp"
#include "table_history.hpp"

namespace varnelle::gui {


// Adds the three memory commands to the Edit menu. The repetition toggle is wired straight to the
// controller, and its checked state is read from the controller so menu and controller agree from
// the start.
void MainWindow::addMemoryActions(QMenu* edit) {
    edit->addSeparator();
    QAction* fill = edit->addAction(QStringLiteral("从记忆库填入译文"));
    fill->setObjectName(QStringLiteral("FillFromMemory"));
    fill->setToolTip(
        QStringLiteral("未翻译的字串若在记忆库中有完全相同的原文，填入其译文（来自记忆库）"));
    connect(fill, &QAction::triggered, this, &MainWindow::fillFromTranslationMemory);
    propagateAction_ = edit->addAction(QStringLiteral("译文自动用于重复字串"));
    propagateAction_->setObjectName(QStringLiteral("PropagateRepetitions"));
    propagateAction_->setCheckable(true);
    propagateAction_->setChecked(controller_.propagatesToRepetitions());
    connect(propagateAction_, &QAction::toggled, &controller_,
            &ProjectController::setPropagatesToRepetitions);
    QAction* concordance = edit->addAction(QStringLiteral("语料检索…"));
    concordance->setObjectName(QStringLiteral("Concordance"));
    concordance->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_K));
    connect(concordance, &QAction::triggered, this, &MainWindow::showConcordance);
}

// The finished handler never runs for a window being destroyed, so an opened memory is still
// inside memoryLoad_ here and never reached memory_. Units queued during the load are written
// through it directly.
MainWindow::~MainWindow() {
    // The memory's file is not left half read: the worker ends first.
    if (memoryLoader_) {
        memoryLoader_->wait();
        delete memoryLoader_;
        // Translations saved while it was read are not lost with the window.
        if (memoryLoad_ && *memoryLoad_ && **memoryLoad_ && !unrecordedUnits_.empty())
            (void)(**memoryLoad_)->add(unrecordedUnits_);
    }
}

void MainWindow::loadTranslationMemory() {
    // A load runs at most once at a time. After a reported failure it is never retried, because
    // memoryErrorShown_ stays set for the window's life.
    if (memory_ || memoryLoader_ || memoryErrorShown_) return;
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    const std::filesystem::path file =
        QDir(folder).filePath(QStringLiteral("memory.db")).toStdU16String();
    // A memory the user may not write still serves lookups; recording then says why not.
    MemoryOpener open = memoryOpener_ ? memoryOpener_ : MemoryOpener([](const auto& path) {
        return memory::TranslationMemory::open(path, memory::MemoryAccess::WriteWhereAllowed);
    });
    // The worker opens the file and builds the index; the memory then moves to this thread,
    // which alone uses it from there on.
    auto opened = std::make_shared<std::optional<Expected<memory::TranslationMemory>>>();
    memoryLoad_ = opened;
    memoryLoader_ = QThread::create([open = std::move(open), file, opened] {
        auto memory = open(file);
        if (memory) {
            // A failed index build turns the whole result into that error, so memoryLoaded sees a
            // single failure whichever step broke.
            if (auto indexed = memory->prepareLookups(); !indexed)
                memory = std::unexpected(indexed.error());
        }
        opened->emplace(std::move(memory));
    });
    memoryLoader_->setObjectName(QStringLiteral("memoryLoader"));
    // The loader and memoryLoad_ are cleared before memoryLoaded runs. Code reached from it, such
    // as showPaneMatches or a waiting command, then sees no load in progress. If the worker left
    // no result, an Io error stands in.
    connect(memoryLoader_, &QThread::finished, this, [this, opened] {
        memoryLoader_->deleteLater();
        memoryLoader_ = nullptr;
        memoryLoad_.reset();
        memoryLoaded(opened->has_value() ? std::move(**opened)
                                         : fail(Error::Code::Io, "记忆库未能读完", {}));
    });
    memoryLoader_->start();
}

void MainWindow::memoryLoaded(Expected<memory::TranslationMemory> opened) {
    // Both queues are emptied before the outcome is checked. On failure the waiting commands and
    // the held units are dropped with them.
    auto waiting = std::exchange(waitingForMemory_, {});
    auto units = std::exchange(unrecordedUnits_, {});
    if (!opened) {
        // Said once: the translator keeps working without the memory.
        memoryErrorShown_ = true;
        // With memory_ and the loader both null now, the pane gets an empty match list instead of
        // the loading notice.
        showPaneMatches();
        prompts_.error(this,
                       QStringLiteral("无法打开记忆库：") + fromUtf8(opened.error().describe()));
        return;
    }
    memory_ = std::make_shared<memory::TranslationMemory>(std::move(*opened));
    if (!units.empty()) {
        if (auto added = memory_->add(units); !added) {
            memoryErrorShown_ = true;
            prompts_.error(
                this, QStringLiteral("译文未能存入记忆库：") + fromUtf8(added.error().describe()));
        }
    }
    showPaneMatches();
    emit translationMemoryReady();
    // Commands run after the memory is in place. For example, a deferred fillFromTranslationMemory
    // re-enters itself and now finds memory_.
    for (const auto& command : waiting) command();
}

memory::TranslationMemory* MainWindow::translationMemory() {
    // This may only start a load, in which case it returns null. Callers treat null as having no
    // memory yet.
    if (!memory_) loadTranslationMemory();
    return memory_.get();
}

void MainWindow::whenMemoryReady(std::function<void()> command) {
    if (memory_) {
        command();
        return;
    }
    loadTranslationMemory();
    // No loader after the call means the memory failed earlier and will not be retried. The
    // command is then dropped instead of queued.
    if (!memoryLoader_) return;  // it cannot be opened, as the user was told
    waitingForMemory_.push_back(std::move(command));
    statusBar()->showMessage(QStringLiteral("正在载入翻译记忆库…"), 5000);
}

std::vector<memory::MemoryMatch> MainWindow::memoryMatches(std::string_view source,
                                                           std::size_t count) {
    auto* tm = translationMemory();
    if (!tm) return {};
    // Matches use the project language's tag and the default minimum similarity. A lookup error
    // gives the same empty list as no memory.
    auto found =
        tm->fuzzy(source, project_.codePage().language().tag, memory::kDefaultMinSimilarity, count);
    return found ? std::move(*found) : std::vector<memory::MemoryMatch>();
}

void MainWindow::lookUpForPane(std::optional<std::size_t> row, const QString& source) {
    paneSource_.reset();
    // With no row or an empty source, paneSource_ stays empty. The pane then shows neither matches
    // nor terms.
    if (row && !source.isEmpty()) paneSource_ = source;
    QList<TermMatch> terms;
    if (paneSource_) {
        for (const auto& t : termsInSource(toUtf8(source))) {
            QStringList translations;
            for (const auto& tr : t.translations) translations << fromUtf8(tr);
            terms.push_back(
                {fromUtf8(t.term), translations.join(QStringLiteral("；")), fromUtf8(t.note)});
        }
    }
    showPaneMatches();
    editorPane_->setTerms(terms);
}

void MainWindow::showPaneMatches() {
    if (!editorPane_) return;
    QList<MemoryMatch> matches;
    if (paneSource_) {
        // While the file is still being read, the pane shows a loading notice. memoryLoaded calls
        // this again once the load ends.
        if (!translationMemory() && memoryLoader_) {
            editorPane_->showMemoryLoading();
            return;
        }
        for (const auto& m : memoryMatches(toUtf8(*paneSource_)))
            matches.push_back({m.similarity, fromUtf8(m.unit.source), fromUtf8(m.unit.target)});
    }
    editorPane_->setMemoryMatches(matches);
}

void MainWindow::fillFromTranslationMemory() {
    // The command does nothing while editing is locked or a scan runs. A deferred retry passes
    // through these checks again, since the state may have changed meanwhile.
    if (controller_.editingLocked() || controller_.scanRunning()) return;
    if (!project_.isOpen()) {
        prompts_.inform(this, QStringLiteral("还没有打开要汉化的程序。"));
        return;
    }
    if (!memory_) {
        whenMemoryReady([this] { fillFromTranslationMemory(); });
        return;
    }
    memory::TranslationMemory* tm = memory_.get();
    Expected<interchange::MemoryFillReport> report;
    // Both tables change in one history step, so a single undo reverts the whole fill. The report
    // is captured by reference out of the callback.
    history_->applyTables(QStringLiteral("从记忆库填入译文"), {.ascii = true, .unicode = true},
                          [&](ProjectTables& t) { report = memory::fillFromMemory(t, *tm); });
    if (!report) {
        prompts_.error(this,
                       QStringLiteral("无法读取记忆库：") + fromUtf8(report.error().describe()));
        return;
    }
    prompts_.inform(this, fromUtf8(report->summaryText()));
}

void MainWindow::showConcordance() {
    if (!memory_) {
        whenMemoryReady([this] { showConcordance(); });
        return;
    }
    memory::TranslationMemory* tm = memory_.get();
    // An existing child dialog with this object name is shown and raised again instead of a second
    // one being created.
    auto* dialog = findChild<ConcordanceDialog*>(QStringLiteral("concordanceDialog"));
    if (!dialog) {
        dialog = new ConcordanceDialog(*tm, this);
        dialog->setModal(false);
    }
    dialog->show();
    dialog->raise();
    dialog->activateWindow();
}

// Runs on every tablesChanged, including undo and redo, after connectSession saves the change.
void MainWindow::recordIntoMemory(const ChangeScope& scope) {
    if (!project_.isOpen()) return;
    const ProjectTables& t = project_.tables();
    // Only accepted rows become units: a change that accepted none needs no memory.
    const auto accepted = [](const auto& table, const std::vector<std::size_t>& rows) {
        if (rows.empty()) {
            for (const auto& r : table.rows())
                if (r.status == RowStatus::Translated && !r.isUntranslated()) return true;
            return false;
        }
        for (const std::size_t i : rows)
            if (i < table.count() && table.at(i).status == RowStatus::Translated &&
                !table.at(i).isUntranslated())
                return true;
        return false;
    };
    const bool ascii = scope.ascii && accepted(t.ascii, scope.asciiRows);
    const bool unicode = scope.unicode && accepted(t.unicode, scope.unicodeRows);
    if (!ascii && !unicode) return;
    // A load starts only once there is something to record.
    if (!memory_) {
        loadTranslationMemory();
        if (!memoryLoader_) return;  // it cannot be opened, as the user was told
    }
    // Each unit is tagged with the target program's exchange name, derived from its path and code
    // page.
    const std::string program =
        interchange::exchangeOriginalName(project_.paths()->targetPath(), project_.codePage());
    std::vector<memory::MemoryUnit> units;
    if (ascii) {
        auto some = memory::acceptedUnits(t, program, TableKind::Ascii, scope.asciiRows);
        units.insert(units.end(), some.begin(), some.end());
    }
    if (unicode) {
        auto some = memory::acceptedUnits(t, program, TableKind::Unicode, scope.unicodeRows);
        units.insert(units.end(), some.begin(), some.end());
    }
    // memory_ is still null here only while the loader runs. The units wait for memoryLoaded, or
    // for the destructor if the window closes first.
    if (!memory_) {
        // Kept until the memory is read.
        unrecordedUnits_.insert(unrecordedUnits_.end(), std::make_move_iterator(units.begin()),
                                std::make_move_iterator(units.end()));
        return;
    }
    // The failure box shares its once-only flag with memoryLoaded. An error there silences later
    // recording errors.
    if (auto added = memory_->add(units); !added && !memoryErrorShown_) {
        memoryErrorShown_ = true;
        prompts_.error(this,
                       QStringLiteral("译文未能存入记忆库：") + fromUtf8(added.error().describe()));
    }
}

}  // namespace varnelle::gui
