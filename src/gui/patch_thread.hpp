#pragma once

#include <QSemaphore>
#include <QString>
#include <QStringList>
#include <QThread>
#include <atomic>
#include <memory>

#include "patch/patch_options.hpp"
#include "patch/patch_run.hpp"
#include "project/project_paths.hpp"

namespace varnelle::gui {

// The writer thread: one patch run over the rows and options it was given when it was
// made, so nothing the user does meanwhile can change what it writes. Everything the
// run reports reaches the user-interface thread through queued signals, in order; a
// message waits until the user has dismissed it (the receiver releases `done`).
class PatchThread : public QThread {
    Q_OBJECT
  public:
    PatchThread(std::shared_ptr<const Program> program, ProjectPaths paths, PatchSnapshot snapshot, PatchOptions options,
                QObject* parent = nullptr);

    // A pending message stops waiting (the program is closing and nobody will answer).
    void requestStop();
    // True when the run reached "替换完成！"; valid once the thread has finished.
    [[nodiscard]] bool succeeded() const { return succeeded_.load(); }

  signals:
    void statusChanged(const QString& text);
    void messageRequested(const QString& text, std::shared_ptr<QSemaphore> done);
    // `movedForms`: the forms whose data moved, named in the summary.
    void runDone(const QString& text, const QStringList& movedForms);
    void runFailed(const QString& text);

  protected:
    void run() override;

  private:
    std::shared_ptr<const Program> program_;
    ProjectPaths paths_;
    PatchSnapshot snapshot_;
    PatchOptions options_;
    std::atomic<bool> stop_{false};
    std::atomic<bool> succeeded_{false};
};

}  // namespace varnelle::gui
