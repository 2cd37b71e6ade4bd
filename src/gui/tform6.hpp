#pragma once

#include <QPointer>
#include <optional>

#include "add_thread.hpp"
#include "patch/patch_options.hpp"
#include "project/project_paths.hpp"
#include "tform9.hpp"

namespace varnelle::gui {

// The replace progress window: the search progress window's layout with its own
// caption and its own activation. Showing it for a run arms it; its activation then
// starts one writer thread, whose status texts it shows and which closes it at the end.
// Further activations, and any while a run is under way, start nothing.
class TForm6 : public TForm9 {
    Q_OBJECT
  public:
    explicit TForm6(Ui& ui, QWidget* parent = nullptr);
    ~TForm6() override;

    // "替换": show the window for one run with `options` over the project bound to `paths`.
    void showForRun(std::optional<ProjectPaths> paths, PatchOptions options);

    [[nodiscard]] bool runRunning() const { return !run_.isNull(); }
    [[nodiscard]] ADD* runThread() const { return run_.data(); }
    // Waits for a run under way to end; a pending message stops waiting. Used when the
    // program ends: a run is never cut off half-way.
    void stopRunAndWait();

  signals:
    void runStarted();
    void runFinished();

  protected:
    void FormActivate() override;

  private:
    void startRun();

    std::optional<ProjectPaths> paths_;
    PatchOptions options_;
    bool runArmed_ = false;
    QPointer<ADD> run_;
};

}  // namespace varnelle::gui
