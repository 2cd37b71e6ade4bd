// The translation memory in the workbench: an accepted translation reaches the row's
// repetitions in the same undo step and is kept in the memory; the memory fills rows as one
// step; the concordance finds it.

#include <QAction>
#include <QTableWidget>
#include <QTreeWidget>
#include <future>
#include <memory>

#include "concordance_dialog.hpp"
#include "edit/entry_editor.hpp"
#include "editor_pane.hpp"
#include "gui_test_support.hpp"
#include "table_history.hpp"

using namespace varnelle;
using namespace varnelle::gui;
using namespace varnelle::gui::test;

namespace {

// Three forms with an "OK" button each, and one "Close".
std::vector<std::uint8_t> repeatedButtons() {
    fixture::TargetBuilder b;
    b.vbHeader("*", "~");
    b.quiet(64);
    for (const char* other : {"Close", "Apply", "Help"}) {
        b.quiet(32);
        for (const char* text : {"OK", other}) {
            b.controlRecord({.name = std::string("cmd") + other, .text = text});
            b.quiet(12);
        }
        b.quiet(16);
        b.blockMark();
    }
    b.quiet(256);
    return b.take();
}

std::vector<std::size_t> rowsOf(MainWindow& w, const char* original) {
    std::vector<std::size_t> found;
    const auto rows = w.project().tables().ascii.rows();
    for (std::size_t i = 0; i < rows.size(); ++i)
        if (rows[i].original == original) found.push_back(i);
    return found;
}

}  // namespace

class MemoryTest : public QObject {
    Q_OBJECT

  private slots:
    void repetitionsMemoryAndConcordance() {
        QTemporaryDir dir;
        Bench b;
        b.open(writeTarget(dir, QStringLiteral("Buttons.exe"), repeatedButtons()));
        MainWindow& qx = *b.w.mainWindow;
        auto& ascii = qx.project().tables().ascii;
        const auto ok = rowsOf(qx, "OK");
        QCOMPARE(ok.size(), std::size_t{3});
        // One of them is the translator's own already (made while propagation was off): it
        // keeps its text.
        QVERIFY(qx.propagatesToRepetitions());
        auto* propagate = child<QAction>(&qx, "PropagateRepetitions");
        propagate->setChecked(false);
        qx.acceptRow(QStringLiteral("翻译"), ok[2],
                     [](AsciiEntry& r) { acceptAsciiTranslation(r, gbk("行"), FillCode::Zero); });
        QCOMPARE(ascii.at(ok[0]).status, RowStatus::Untranslated);
        propagate->setChecked(true);

        qx.acceptRow(QStringLiteral("翻译"), ok[0],
                     [](AsciiEntry& r) { acceptAsciiTranslation(r, gbk("好"), FillCode::Zero); });
        QCOMPARE(ascii.at(ok[1]).translation, gbk("好"));
        QCOMPARE(ascii.at(ok[1]).status, RowStatus::Translated);
        QCOMPARE(ascii.at(ok[2]).translation, gbk("行"));
        // One undo takes back the edit and what it gave the repetitions.
        qx.history().stack().undo();
        QCOMPARE(ascii.at(ok[0]).status, RowStatus::Untranslated);
        QCOMPARE(ascii.at(ok[1]).status, RowStatus::Untranslated);

        // The accepted translation went into the memory as it was saved.
        QTRY_VERIFY(qx.translationMemory());
        memory::TranslationMemory* tm = qx.translationMemory();
        const auto kept = tm->exact("OK", "zh-CN");
        QVERIFY(kept && *kept);
        QCOMPARE((*kept)->target, std::string("好"));
        QCOMPARE((*kept)->program, std::string("Buttons.exe"));
        const auto matches = qx.memoryMatches("OK:");
        QVERIFY(!matches.empty());
        QCOMPARE(matches.front().similarity, 99);

        // Filling from the memory: exact matches, "from memory", one step.
        child<QAction>(&qx, "FillFromMemory")->trigger();
        QCOMPARE(ascii.at(ok[0]).status, RowStatus::FromMemory);
        QCOMPARE(ascii.at(ok[1]).translation, gbk("好"));
        QCOMPARE(ascii.at(ok[2]).translation, gbk("行"));
        qx.history().stack().undo();
        QCOMPARE(ascii.at(ok[0]).status, RowStatus::Untranslated);
        QCOMPARE(ascii.at(ok[1]).status, RowStatus::Untranslated);

        child<QAction>(&qx, "Concordance")->trigger();
        auto* dialog = qx.findChild<ConcordanceDialog*>(QStringLiteral("concordanceDialog"));
        QVERIFY(dialog);
        dialog->search(QStringLiteral("ok"));
        auto* results = child<QTableWidget>(dialog, "concordanceResults");
        QVERIFY(results->rowCount() >= 1);
        QCOMPARE(results->item(0, 1)->text(), QStringLiteral("好"));
    }

    // The memory is read on a worker thread when the project opens: the pane says so in place
    // of its matches, a save made meanwhile reaches the memory once it is read, and a command
    // that needs it runs then.
    void memoryIsReadBesideTheWork() {
        QTemporaryDir dir;
        const std::filesystem::path file = toPath(dir.filePath(QStringLiteral("tm.db")));
        {
            auto tm = memory::TranslationMemory::open(file);
            QVERIFY(tm);
            std::vector<memory::MemoryUnit> units;
            for (int i = 0; i < 300; ++i)
                units.push_back({.source = "Item " + std::to_string(i),
                                 .target = "项目 " + std::to_string(i),
                                 .language = "zh-CN"});
            units.push_back({.source = "OK", .target = "好", .language = "zh-CN"});
            QVERIFY(tm->add(units));
        }
        Bench b;
        MainWindow& qx = *b.w.mainWindow;
        // The worker waits until the test lets it open the file.
        auto gate = std::make_shared<std::promise<void>>();
        qx.setMemoryOpener([file, opened = gate->get_future().share()](const auto&) {
            opened.wait();
            return memory::TranslationMemory::open(file);
        });
        b.open(writeTarget(dir, QStringLiteral("Buttons.exe"), repeatedButtons()));
        QVERIFY(qx.translationMemoryLoading());
        QVERIFY(!qx.translationMemory());
        const auto ok = rowsOf(qx, "OK");
        const auto close = rowsOf(qx, "Close");
        b.main.asciiView->selectRow(*qx.viewRowOf(EditMode::Ascii, ok[0]));
        auto* matches = child<QTreeWidget>(&qx.editorPane(), "memoryMatches");
        QCOMPARE(matches->topLevelItemCount(), 1);
        QCOMPARE(matches->topLevelItem(0)->text(0), QStringLiteral("正在载入翻译记忆库…"));

        qx.acceptRow(QStringLiteral("翻译"), close[0],
                     [](AsciiEntry& r) { acceptAsciiTranslation(r, gbk("关闭"), FillCode::Zero); });
        child<QAction>(&qx, "FillFromMemory")->trigger();
        auto& ascii = qx.project().tables().ascii;
        QCOMPARE(ascii.at(ok[1]).status, RowStatus::Untranslated);

        gate->set_value();
        QTRY_VERIFY(qx.translationMemory());
        QVERIFY(!qx.translationMemoryLoading());
        QCOMPARE(matches->topLevelItem(0)->text(2), QStringLiteral("好"));
        QCOMPARE(ascii.at(ok[1]).status, RowStatus::FromMemory);
        QCOMPARE(ascii.at(ok[1]).translation, gbk("好"));
        const auto kept = qx.translationMemory()->exact("Close", "zh-CN");
        QVERIFY(kept && *kept);
        QCOMPARE((*kept)->target, std::string("关闭"));
        QCOMPARE(qx.translationMemory()->size().value(), std::size_t{302});
    }

    // A window closed while the memory is read still records what was saved meanwhile.
    void savesMadeWhileLoadingOutliveTheWindow() {
        QTemporaryDir dir;
        const std::filesystem::path file = toPath(dir.filePath(QStringLiteral("tm.db")));
        auto gate = std::make_shared<std::promise<void>>();
        {
            Bench b;
            MainWindow& qx = *b.w.mainWindow;
            qx.setMemoryOpener([file, opened = gate->get_future().share()](const auto&) {
                opened.wait();
                return memory::TranslationMemory::open(file);
            });
            b.open(writeTarget(dir, QStringLiteral("Buttons.exe"), repeatedButtons()));
            QVERIFY(qx.translationMemoryLoading());
            qx.acceptRow(QStringLiteral("翻译"), rowsOf(qx, "Help")[0], [](AsciiEntry& r) {
                acceptAsciiTranslation(r, gbk("帮助"), FillCode::Zero);
            });
            gate->set_value();
        }
        auto tm = memory::TranslationMemory::open(file);
        QVERIFY(tm);
        const auto kept = tm->exact("Help", "zh-CN");
        QVERIFY(kept && *kept);
        QCOMPARE((*kept)->target, std::string("帮助"));
    }
};

QTEST_MAIN(MemoryTest)
#include "memory_test.moc"
