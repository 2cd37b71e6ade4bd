#pragma once

#include <QPointer>
#include <optional>

#include "patch/patch_options.hpp"
#include "patch_thread.hpp"
#include "project/project_paths.hpp"
#include "scan_progress_window.hpp"

namespace varnelle::gui {

// The replace progress window: the search progress window's layout with its own
// caption and its own activation. Showing it for a run arms it; its activation then
// starts one writer thread, whose status texts it shows and which closes it at the end.
// Further activations, and any while a run is under way, start nothing.
class PatchProgressWindow : public ScanProgressWindow {
    Q_OBJECT
  public:
    PatchProgressWindow(Prompts& prompts, ProjectController& controller,
                        QWidget* parent = nullptr);
    ~PatchProgressWindow() override;

    // "替换": show the window for one run with `options` over the project bound to `paths`.
    void showForRun(std::optional<ProjectPaths> paths, PatchOptions options);

    [[nodiscard]] bool runRunning() const { return !run_.isNull(); }
    // Waits for a run under way to end; a pending message stops waiting. Used when the
    // program ends: a run is never cut off half-way.
    void stopRunAndWait();

  signals:
    void runStarted();
    void runFinished();

  protected:
    void startOnActivation() override;

  private:
    void startRun();

    std::optional<ProjectPaths> paths_;
    PatchOptions options_;
    bool runArmed_ = false;
    QPointer<PatchThread> run_;
};

}  // namespace varnelle::gui
