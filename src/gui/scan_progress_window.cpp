#include "scan_progress_window.hpp"

#include <QElapsedTimer>
#include <QEvent>
#include <QLabel>
#include <QScreen>
#include <QStyle>
#include <QTimer>
#include <system_error>

#include "gui_fonts.hpp"
#include "icons.hpp"
#include "project_controller.hpp"
#include "prompts.hpp"
#include "qt_text.hpp"
#include "scan/scan_run.hpp"
#include "scan_thread.hpp"
#include "table_models.hpp"

namespace varnelle::gui {

namespace {

// Time given to the scan's effects before the window handles input and painting again.
constexpr qint64 kDrainSliceMs = 15;

}  // namespace

ScanProgressWindow::ScanProgressWindow(Prompts& prompts, ProjectController& controller, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint |
                          Qt::WindowStaysOnTopHint),
      prompts_(prompts),
      controller_(controller),
      statusLabel_(new QLabel(this)),
      leftIcon_(new QLabel(this)),
      rightIcon_(new QLabel(this)) {
    setObjectName(QStringLiteral("Form9"));
    setWindowTitle(QStringLiteral("搜索字串"));
    setFont(songFontPoints(9));
    setFixedSize(203, 21);
    setModal(false);

    statusLabel_->setObjectName(QStringLiteral("Label1"));
    QFont bold = font();
    bold.setBold(true);
    statusLabel_->setFont(bold);
    statusLabel_->setAlignment(Qt::AlignCenter);
    statusLabel_->setGeometry(20, 2, 163, 17);
    statusLabel_->setText(fromUtf8(ScanText::kInitialStatus));

    leftIcon_->setObjectName(QStringLiteral("Image1"));
    leftIcon_->setGeometry(2, 2, 16, 16);
    leftIcon_->setPixmap(icon(IconRole::Dictionary).pixmap(16, 16));
    rightIcon_->setObjectName(QStringLiteral("Image2"));
    rightIcon_->setGeometry(185, 2, 16, 16);
    rightIcon_->setPixmap(icon(IconRole::Replace).pixmap(16, 16));
}

ScanProgressWindow::~ScanProgressWindow() {
    stopScanAndWait();
}

void ScanProgressWindow::showForScan() {
    armed_ = true;
    show();
    raise();
    activateWindow();
    // Already the active window (shown earlier and never left): no activation event
    // will come, so start now.
    if (isActiveWindow()) startOnActivation();
}

void ScanProgressWindow::stopScanAndWait() {
    if (thread_) {
        thread_->requestStop();
        thread_->wait();
    }
}

bool ScanProgressWindow::event(QEvent* e) {
    const bool handled = QDialog::event(e);
    if (e->type() == QEvent::WindowActivate) startOnActivation();
    return handled;
}

void ScanProgressWindow::showEvent(QShowEvent* e) {
    // Centred on the screen.
    if (const QScreen* s = screen()) move(s->availableGeometry().center() - rect().center());
    QDialog::showEvent(e);
}

void ScanProgressWindow::startOnActivation() {
    if (!armed_) return;
    armed_ = false;
    const WorkbenchProject& project = controller_.project();
    std::error_code ec;
    if (!project.isOpen() || !std::filesystem::exists(project.core().paths().targetPath(), ec)) {
        // Shown after the activation has been handled, so the box does not run inside it;
        // the window goes, as nothing will be searched.
        QMetaObject::invokeMethod(
            this,
            [this] {
                prompts_.inform(this, fromUtf8(ScanText::kTargetMissingAtStart));
                close();
            },
            Qt::QueuedConnection);
        return;
    }
    startScan();
}

void ScanProgressWindow::startScan() {
    ProjectController* main = &controller_;
    QWidget* owner = parentWidget();
    auto* t = new ScanThread(main->project().core(), this);
    connect(t, &ScanThread::statusChanged, this, [this](const QString& text) {
        enqueue([this, text] { statusLabel_->setText(text); });
    });
    connect(t, &ScanThread::messageRequested, this,
            [this, owner](const QString& text, const std::shared_ptr<QSemaphore>& done) {
                enqueue([this, owner, text, done] {
                    QWidget* parent = isVisible() ? static_cast<QWidget*>(this) : owner;
                    prompts_.inform(parent, text);
                    done->release();
                });
            });
    connect(t, &ScanThread::asciiRows, this, [this, main](const RowBatch<AsciiEntry>& rows) {
        enqueue([main, rows] { main->asciiModel().appendRows(std::move(*rows)); });
    });
    connect(t, &ScanThread::unicodeCleared, this,
            [this, main] { enqueue([main] { main->unicodeModel().clear(); }); });
    connect(t, &ScanThread::unicodeRows, this, [this, main](const RowBatch<UnicodeEntry>& rows) {
        enqueue([main, rows] { main->unicodeModel().appendRows(std::move(*rows)); });
    });
    connect(t, &ScanThread::fontRows, this, [this, main](const RowBatch<FontEntry>& rows) {
        enqueue([main, rows] { main->fontModel().appendRows(std::move(*rows)); });
    });
    // Closing the window a second time (the user closed it already) has no effect.
    connect(t, &ScanThread::scanEnded, this, [this] { enqueue([this] { close(); }); });
    connect(t, &QThread::finished, this, [this, t] {
        enqueue([this, t] {
            if (thread_ == t) thread_ = nullptr;
            const bool complete = !t->stopRequested();
            t->deleteLater();
            emit scanFinished();
            if (complete) emit scanCompleted();
        });
    });
    thread_ = t;
    emit scanStarted();
    t->start();
}

void ScanProgressWindow::enqueue(std::function<void()> effect) {
    pending_.push_back(std::move(effect));
    if (!drainScheduled_ && !draining_) {
        drainScheduled_ = true;
        QMetaObject::invokeMethod(this, &ScanProgressWindow::drain, Qt::QueuedConnection);
    }
}

void ScanProgressWindow::drain() {
    drainScheduled_ = false;
    // A message box runs its own event loop; effects behind it wait for its answer.
    if (draining_) return;
    draining_ = true;
    QElapsedTimer slice;
    slice.start();
    while (!pending_.empty() && slice.elapsed() < kDrainSliceMs) {
        auto effect = std::move(pending_.front());
        pending_.pop_front();
        effect();
    }
    draining_ = false;
    if (!pending_.empty() && !drainScheduled_) {
        drainScheduled_ = true;
        // A zero timer lets input and painting in before the next slice.
        QTimer::singleShot(0, this, &ScanProgressWindow::drain);
    }
}

}  // namespace varnelle::gui
