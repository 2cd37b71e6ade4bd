#include "patch_progress_window.hpp"

#include <QDir>
#include <QLabel>
#include <filesystem>

#include "patch/patch_messages.hpp"
#include "patch/patch_run.hpp"
#include "patch_thread.hpp"
#include "project_controller.hpp"
#include "prompts.hpp"
#include "qt_text.hpp"

namespace varnelle::gui {

namespace {

// What a run writes, counted from the rows it works on: the translated rows of each table it
// replaces and the fonts it changes.
QString writtenSummary(const PatchSnapshot& snapshot, const PatchOptions& options) {
    QStringList parts;
    const auto translated = [](const auto& rows) {
        std::size_t n = 0;
        for (const auto& r : rows) n += !r.isUntranslated();
        return n;
    };
    if (options.ascii) parts << QStringLiteral("ASCII 字串 %1 行").arg(translated(snapshot.ascii));
    if (options.unicode)
        parts << QStringLiteral("Unicode 字串 %1 行").arg(translated(snapshot.unicode));
    if (options.fonts) {
        std::size_t fonts = 0;
        for (const FontEntry& f : snapshot.font) fonts += f.changeStyle || f.changeSize;
        parts << QStringLiteral("字体 %1 个").arg(fonts);
    }
    if (parts.isEmpty()) return {};
    return QStringLiteral("\n\n写入：") + parts.join(QStringLiteral("，"));
}

}  // namespace

PatchProgressWindow::PatchProgressWindow(Prompts& prompts, ProjectController& controller,
                                         QWidget* parent)
    : ScanProgressWindow(prompts, controller, parent) {
    setObjectName(QStringLiteral("Form6"));
    setWindowTitle(QStringLiteral("替换字串"));
    setFixedSize(203, 20);
    rightIcon()->move(178, rightIcon()->y());
}

PatchProgressWindow::~PatchProgressWindow() {
    stopRunAndWait();
}

void PatchProgressWindow::showForRun(std::optional<ProjectPaths> paths, PatchOptions options) {
    // A run under way keeps its window; the command that would start another is off.
    if (runRunning()) return;
    paths_ = std::move(paths);
    options_ = std::move(options);
    runArmed_ = true;
    show();
    raise();
    activateWindow();
    // Already the active window: no activation event will come, so start now.
    if (isActiveWindow()) startOnActivation();
}

void PatchProgressWindow::stopRunAndWait() {
    if (run_) {
        run_->requestStop();
        run_->wait();
    }
}

void PatchProgressWindow::startOnActivation() {
    if (!runArmed_ || runRunning()) return;
    runArmed_ = false;
    std::error_code ec;
    if (!paths_ || !controller_.project().program() ||
        !std::filesystem::is_regular_file(paths_->targetPath(), ec)) {
        // Shown after the activation has been handled; the window stays up.
        QMetaObject::invokeMethod(
            this, [this] { prompts_.inform(this, fromUtf8(PatchMessages::kTargetMissingAtStart)); },
            Qt::QueuedConnection);
        return;
    }
    startRun();
}

void PatchProgressWindow::startRun() {
    QWidget* main = parentWidget();
    // The run works on the rows as they are now.
    PatchSnapshot snapshot = snapshotOf(controller_.project().tables());
    const QString written = writtenSummary(snapshot, options_);
    auto* t =
        new PatchThread(controller_.project().program(), *paths_, std::move(snapshot), options_, this);
    const auto messageParent = [this, main]() -> QWidget* {
        return isVisible() ? static_cast<QWidget*>(this) : main;
    };
    connect(t, &PatchThread::statusChanged, this,
            [this](const QString& text) { statusLabel()->setText(text); });
    connect(t, &PatchThread::messageRequested, this,
            [this, messageParent](const QString& text, const std::shared_ptr<QSemaphore>& done) {
                prompts_.inform(messageParent(), text);
                done->release();
            });
    connect(t, &PatchThread::runDone, this,
            [this, main, written](const QString& text, const QStringList& movedForms) {
                close();
                // Which files the run wrote, the program to test first.
                const auto file = [](const std::filesystem::path& p) {
                    return QDir::toNativeSeparators(fromPath(p));
                };
                prompts_.inform(
                    main, text +
                              QStringLiteral("\n\n汉化后的程序：%1\n工作副本：%2\n备份：%3")
                                  .arg(file(paths_->patchedCopy()), file(paths_->workingCopy()),
                                       file(paths_->backupCopy())) +
                              written +
                              (movedForms.isEmpty() ? QString()
                                                    : QStringLiteral("\n移动的窗体：") +
                                                          movedForms.join(QStringLiteral("、"))));
            });
    // A run that stops says why and closes its window; it never ends silently.
    connect(t, &PatchThread::runFailed, this, [this, main](const QString& text) {
        close();
        prompts_.error(main, text);
    });
    connect(t, &QThread::finished, this, [this, main, t] {
        if (run_ == t) run_ = nullptr;
        t->deleteLater();
        controller_.setPatchRunning(false);
        emit runFinished();
    });
    run_ = t;
    controller_.setPatchRunning(true);
    emit runStarted();
    t->start();
}

}  // namespace varnelle::gui
