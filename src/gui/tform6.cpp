#include "tform6.hpp"

#include <QLabel>
#include <filesystem>

#include "add_thread.hpp"
#include "patch/patch_messages.hpp"
#include "patch/patch_run.hpp"
#include "tqx.hpp"
#include "ui.hpp"

namespace varnelle::gui {

namespace {

QString fromUtf8(std::string_view s) {
    return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size()));
}

}  // namespace

TForm6::TForm6(Ui& ui, QWidget* parent) : TForm9(ui, parent) {
    setObjectName(QStringLiteral("Form6"));
    setWindowTitle(QStringLiteral("替换子串"));
    setFixedSize(203, 20);
    Image2->move(178, Image2->y());
}

TForm6::~TForm6() {
    stopRunAndWait();
}

void TForm6::showForRun(std::optional<ProjectPaths> paths, PatchOptions options) {
    // A run under way keeps its window; the command that would start another is off.
    if (runRunning()) return;
    paths_ = std::move(paths);
    options_ = std::move(options);
    runArmed_ = true;
    show();
    raise();
    activateWindow();
    // Already the active window: no activation event will come, so start now.
    if (isActiveWindow()) FormActivate();
}

void TForm6::stopRunAndWait() {
    if (run_) {
        run_->requestStop();
        run_->wait();
    }
}

void TForm6::FormActivate() {
    if (!runArmed_ || runRunning()) return;
    runArmed_ = false;
    std::error_code ec;
    if (!paths_ || !std::filesystem::is_regular_file(paths_->targetPath(), ec)) {
        // Shown after the activation has been handled; the window stays up.
        QMetaObject::invokeMethod(
            this, [this] { ui_.inform(this, fromUtf8(PatchMessages::kTargetMissingAtStart)); },
            Qt::QueuedConnection);
        return;
    }
    startRun();
}

void TForm6::startRun() {
    TQX* qx = windows_.QX;
    // The run works on the rows as they are now.
    auto* t = new ADD(*paths_, snapshotOf(qx->project().tables()), options_, this);
    const auto messageParent = [this, qx]() -> QWidget* {
        return isVisible() ? static_cast<QWidget*>(this) : qx;
    };
    connect(t, &ADD::statusChanged, this, [this](const QString& text) { Label1->setText(text); });
    connect(t, &ADD::messageRequested, this,
            [this, messageParent](const QString& text, const std::shared_ptr<QSemaphore>& done) {
                ui_.inform(messageParent(), text);
                done->release();
            });
    connect(t, &ADD::runDone, this, [this, qx](const QString& text) {
        close();
        ui_.inform(qx, text);
    });
    // A run that stops says why and closes its window; it never ends silently.
    connect(t, &ADD::runFailed, this, [this, qx](const QString& text) {
        close();
        ui_.error(qx, text);
    });
    connect(t, &QThread::finished, this, [this, qx, t] {
        if (run_ == t) run_ = nullptr;
        t->deleteLater();
        qx->setPatchRunning(false);
        emit runFinished();
    });
    run_ = t;
    qx->setPatchRunning(true);
    emit runStarted();
    t->start();
}

}  // namespace varnelle::gui
