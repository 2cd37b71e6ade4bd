// varnelle-gui-rows-timing [ROWS]: opens a generated target with about ROWS entries per
// table in the workbench (offscreen or on a display) and prints how long the window
// takes to be responsive after the scan thread has finished, the longest stall of the
// event loop while the rows arrive, and the cost of scrolling the ASCII table.
#include <QApplication>
#include <QElapsedTimer>
#include <QScrollBar>
#include <QTableView>
#include <QTemporaryDir>
#include <QTimer>
#include <atomic>
#include <cstdio>

#include "gui_test_support.hpp"

using namespace varnelle::gui;

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    // The row count comes from the first argument, parsed as base 10, and defaults to 200000; an
    // argument that is not a number parses as 0.
    const std::size_t rows = argc > 1 ? std::strtoull(argv[1], nullptr, 10) : 200000;

    QTemporaryDir dir;
    const QString target =
        test::writeTarget(dir, "Rows.exe", varnelle::fixture::buildManyRowsTarget(rows));
    ScriptedPrompts prompts;
    Workbench workbench(prompts);
    const WorkbenchWindows& w = workbench.windows();
    w.mainWindow->show();

    QElapsedTimer clock;
    clock.start();
    // Atomic because the scan thread writes it and the GUI thread reads it; it stays -1 until the
    // scan thread reports its end, and the printed spans derived from it are then meaningless.
    std::atomic<qint64> scanEndedAt{-1};
    qint64 openedAt = 0, finishedAt = -1, responsiveAt = -1;
    qint64 lastTick = 0, maxStall = 0;

    // A 5 ms heartbeat: the largest gap between beats is the longest the window froze.
    QTimer heartbeat;
    QObject::connect(&heartbeat, &QTimer::timeout, [&] {
        const qint64 now = clock.elapsed();
        // A zero lastTick means no beat has happened yet, so the first beat only records its time.
        // With beats at 5 ms and 85 ms, maxStall becomes 80.
        if (lastTick) maxStall = std::max(maxStall, now - lastTick);
        // Only gaps over 50 ms are traced, and only when VARNELLE_TIMING_TRACE is set.
        if (lastTick && now - lastTick > 50 && std::getenv("VARNELLE_TIMING_TRACE")) {
            std::printf(
                "  stall of %lld ms ending at %lld ms (ascii rows %d, unicode %d, font %d)\n",
                static_cast<long long>(now - lastTick), static_cast<long long>(now - openedAt),
                w.mainWindow->asciiModel().rowCount(), w.mainWindow->unicodeModel().rowCount(),
                w.mainWindow->fontModel().rowCount());
        }
        lastTick = now;
    });

    // Connected anew each time a scan starts, to the thread object the progress window holds at
    // that moment. The direct connection runs the lambda on the emitting thread, so the time does
    // not wait for the GUI event loop.
    QObject::connect(w.scanProgress, &ScanProgressWindow::scanStarted, [&] {
        // Recorded on the scan thread the moment its body ends.
        QObject::connect(
            w.scanProgress->scanThread(), &ScanThread::scanEnded, w.scanProgress->scanThread(),
            [&] { scanEndedAt = clock.elapsed(); }, Qt::DirectConnection);
    });
    QObject::connect(w.scanProgress, &ScanProgressWindow::scanFinished, [&] {
        finishedAt = clock.elapsed();
        // A zero-delay timer fires only when the event loop runs again, so responsiveAt marks when
        // the work queued ahead of it has drained.
        QTimer::singleShot(0, [&] {
            responsiveAt = clock.elapsed();
            // Stopped first, so the deliberately blocking measurements below are not counted as
            // event-loop stalls.
            heartbeat.stop();
            QTableView* view = test::child<QTableView>(w.mainWindow, "ListView1");
            QElapsedTimer scroll;
            scroll.start();
            for (int i = 0; i < 20; ++i) {
                // Steps i = 0..19 spread evenly from top to bottom; with a maximum of 19000 the
                // positions are 0, 1000, and so on up to 19000.
                view->verticalScrollBar()->setValue(view->verticalScrollBar()->maximum() * i / 19);
                // repaint() paints at once, so the timing includes drawing rather than just
                // scheduling it.
                view->viewport()->repaint();
            }
            const qint64 scrollMs = scroll.elapsed();
            std::printf(
                "rows: ascii %d, unicode %d, font %d\n", w.mainWindow->asciiModel().rowCount(),
                w.mainWindow->unicodeModel().rowCount(), w.mainWindow->fontModel().rowCount());
            std::printf("scan (open to end of scan thread): %lld ms\n",
                        static_cast<long long>(scanEndedAt.load() - openedAt));
            std::printf("end of scan to all rows shown and window closed: %lld ms\n",
                        static_cast<long long>(finishedAt - scanEndedAt.load()));
            std::printf("end of scan to responsive window: %lld ms\n",
                        static_cast<long long>(responsiveAt - scanEndedAt.load()));
            std::printf("longest event-loop stall while loading: %lld ms\n",
                        static_cast<long long>(maxStall));
            std::printf("20 scroll steps across the ASCII table, each repainted: %lld ms\n",
                        static_cast<long long>(scrollMs));
            QElapsedTimer step;
            step.start();
            w.mainWindow->fitColumnsToContents();
            std::printf("columns fitted to their widest values: %lld ms\n",
                        static_cast<long long>(step.elapsed()));
            w.mainWindow->showFilterBar();
            auto* text = test::child<QLineEdit>(w.mainWindow, "FilterText");
            // The count comes from the view's model, so it is the number shown after filtering;
            // the final empty needle clears the filter before sorting.
            for (const char* needle : {"t", "text 12", "no such text", "确定", ""}) {
                step.restart();
                text->setText(QString::fromUtf8(needle));
                view->viewport()->repaint();
                std::printf("filter \"%s\": %d rows shown in %lld ms\n", needle,
                            view->model()->rowCount(), static_cast<long long>(step.elapsed()));
            }
            for (const int column : {0, 1}) {
                step.restart();
                // Each sort is timed together with a synchronous repaint of the visible rows.
                view->sortByColumn(column, Qt::DescendingOrder);
                view->viewport()->repaint();
                std::printf("sort by column %d: %lld ms\n", column,
                            static_cast<long long>(step.elapsed()));
            }
            // Ends exec() below, so main returns once the report is printed.
            QApplication::quit();
        });
    });

    // Opening is deferred to the first turn of the event loop, so the heartbeat and openedAt start
    // with the loop already running.
    QTimer::singleShot(0, [&] {
        heartbeat.start(5);
        openedAt = clock.elapsed();
        workbench.openTarget(target);
    });
    return QApplication::exec();
}
