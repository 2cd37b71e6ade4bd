#pragma once

#include <QSemaphore>
#include <QString>
#include <QThread>
#include <atomic>
#include <filesystem>
#include <memory>
#include <vector>

#include "tables/entries.hpp"
#include "workspace/project.hpp"

namespace varnelle::gui {

template <typename Row>
using RowBatch = std::shared_ptr<std::vector<Row>>;

// The scan thread: runs the three scans of one target and hands everything they
// produce to the user-interface thread through queued signals, in the order it
// happens: status texts, row batches, messages, and finally the end of the scan.
// A message waits until the user has dismissed it (the receiver releases `done`).
class ScanThread : public QThread {
    Q_OBJECT
  public:
    // The project must outlive the thread; nothing else touches it while the scan runs (the
    // rows reach its tables on the user-interface thread).
    explicit ScanThread(varnelle::Project& project, QObject* parent = nullptr);

    // Ends the scan at its next check; a pending message stops waiting.
    void requestStop();
    [[nodiscard]] bool stopRequested() const { return stop_.load(); }

  signals:
    void statusChanged(const QString& text);
    void messageRequested(const QString& text, std::shared_ptr<QSemaphore> done);
    void asciiRows(varnelle::gui::RowBatch<varnelle::AsciiEntry> rows);
    void unicodeCleared();
    void unicodeRows(varnelle::gui::RowBatch<varnelle::UnicodeEntry> rows);
    void fontRows(varnelle::gui::RowBatch<varnelle::FontEntry> rows);
    void scanEnded();

  protected:
    void run() override;

  private:
    varnelle::Project& project_;
    std::atomic<bool> stop_{false};
};

}  // namespace varnelle::gui
