#include "scan_thread.hpp"

#include "qt_text.hpp"
#include "scan/scan_run.hpp"

namespace varnelle::gui {

namespace {

template <typename Row>
RowBatch<Row> batchOf(std::vector<Row>&& rows) {
    return std::make_shared<std::vector<Row>>(std::move(rows));
}

// Carries the scan's effects to the user-interface thread. Every signal is queued to
// receivers living there, so they arrive in the order the scan raised them.
class SignalObserver final : public ScanObserver {
  public:
    SignalObserver(ScanThread& thread) : thread_(thread) {}

    void status(std::string_view textUtf8) override {
        emit thread_.statusChanged(fromUtf8(textUtf8));
    }

    void message(std::string_view textUtf8) override {
        auto done = std::make_shared<QSemaphore>(0);
        emit thread_.messageRequested(fromUtf8(textUtf8), done);
        // Wait for the user; give up only when the thread is asked to stop (the
        // application is closing and nobody will dismiss the message).
        while (!done->tryAcquire(1, 50)) {
            if (thread_.stopRequested()) return;
        }
    }

    void asciiRows(std::vector<AsciiEntry>&& rows) override {
        emit thread_.asciiRows(batchOf(std::move(rows)));
    }
    void clearUnicode() override { emit thread_.unicodeCleared(); }
    void unicodeRows(std::vector<UnicodeEntry>&& rows) override {
        emit thread_.unicodeRows(batchOf(std::move(rows)));
    }
    void fontRows(std::vector<FontEntry>&& rows) override {
        emit thread_.fontRows(batchOf(std::move(rows)));
    }

  private:
    ScanThread& thread_;
};

}  // namespace

ScanThread::ScanThread(varnelle::Project& project, QObject* parent)
    : QThread(parent), project_(project) {}

void ScanThread::requestStop() {
    stop_.store(true);
    requestInterruption();
}

void ScanThread::run() {
    SignalObserver observer(*this);
    project_.scan(&observer, &stop_);
    emit scanEnded();
}

}  // namespace varnelle::gui
