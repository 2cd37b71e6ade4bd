/*
 * Runs one runPatch call on its own thread and turns each PatchEvent it reports into a signal for
 * the interface thread.
 */
#include "patch_thread.hpp"

#include "qt_text.hpp"

namespace varnelle::gui {

PatchThread::PatchThread(std::shared_ptr<const Program> program, ProjectPaths paths, PatchSnapshot snapshot,
                         PatchOptions options, QObject* parent)
    : QThread(parent),
      program_(std::move(program)),
      paths_(std::move(paths)),
      snapshot_(std::move(snapshot)),
      options_(std::move(options)) {}

void PatchThread::requestStop() {
    stop_.store(true);
    requestInterruption();
}

void PatchThread::run() {
    const bool done = runPatch(*program_, paths_, snapshot_, options_, [this](const PatchEvent& e) {
        switch (e.kind) {
            case PatchEvent::Kind::Status:
                emit statusChanged(fromUtf8(e.text));
                break;
            case PatchEvent::Kind::Done: {
                QStringList moved;
                for (const std::string& form : e.movedForms) moved << fromUtf8(form);
                emit runDone(fromUtf8(e.text), moved);
            } break;
            case PatchEvent::Kind::Failed:
            case PatchEvent::Kind::Incomplete:
                emit runFailed(fromUtf8(e.text));
                break;
            case PatchEvent::Kind::Message: {
                auto answered = std::make_shared<QSemaphore>(0);
                emit messageRequested(fromUtf8(e.text), answered);
                // Waits in 50 ms slices so that a stop request ends the wait for an unanswered
                // message.
                while (!answered->tryAcquire(1, 50)) {
                    // This return leaves only the callback; runPatch goes on by its own rules.
                    if (stop_.load()) return;
                }
                break;
            }
        }
    });
    // Written after runPatch returns, so the value means something only once the thread has
    // finished.
    succeeded_.store(done);
}

}  // namespace varnelle::gui
