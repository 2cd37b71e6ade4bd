#pragma once

#include <QDialog>
#include <QPointer>
#include <deque>
#include <filesystem>
#include <functional>
#include <memory>

#include "scan_thread.hpp"

class QLabel;

namespace varnelle::gui {

class ProjectController;

class Prompts;

// The search progress window. Showing it for a target arms it; its activation then
// starts one scan thread, which fills the main window's tables and closes the window
// at the end. Activations that follow (after a message box, or when the user clicks
// back and forth between windows) start nothing more.
class ScanProgressWindow : public QDialog {
    Q_OBJECT
  public:
    ScanProgressWindow(Prompts& prompts, ProjectController& controller, QWidget* parent = nullptr);
    ~ScanProgressWindow() override;


    // The open step: show the window for the scan of the main window's open project.
    void showForScan();

    [[nodiscard]] bool scanRunning() const { return !thread_.isNull(); }
    [[nodiscard]] ScanThread* scanThread() const { return thread_.data(); }
    // Asks a running scan to stop and waits for its thread; used when the program ends.
    void stopScanAndWait();

  signals:
    void scanStarted();
    void scanFinished();
    // After scanFinished, when the scan ran to its end (not stopped by the user): the
    // tables hold the whole target and its saved project may be put onto them.
    void scanCompleted();

  protected:
    bool event(QEvent* e) override;
    void showEvent(QShowEvent* e) override;
    // Starts the armed scan; later activations start nothing.
    virtual void startOnActivation();
    [[nodiscard]] QLabel* statusLabel() const { return statusLabel_; }
    [[nodiscard]] QLabel* rightIcon() const { return rightIcon_; }

    Prompts& prompts_;
    ProjectController& controller_;

  private:
    QLabel* statusLabel_;
    QLabel* leftIcon_;
    QLabel* rightIcon_;

    void startScan();
    // The scan's effects wait in arrival order and are applied a slice of time at a
    // time, so the window keeps answering while a very large table fills.
    void enqueue(std::function<void()> effect);
    void drain();

    bool armed_ = false;
    QPointer<ScanThread> thread_;
    std::deque<std::function<void()>> pending_;
    bool draining_ = false;
    bool drainScheduled_ = false;
};

}  // namespace varnelle::gui
