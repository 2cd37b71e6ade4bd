/*
 * Runs the scan progress window and the scan thread behind it. showForScan() records the target
 * and arms the window; the next activation disarms it and, if the target exists, starts one
 * Tfirstthread. Each signal from the thread becomes an effect queued in pending_ and run by
 * drain() in time slices, so table appends, status texts and message boxes happen in arrival order
 * on the GUI thread while input and painting still get through. When the thread finishes, a queued
 * effect clears thread_ and schedules the thread's deletion.
 */
#include "tform9.hpp"

#include <QElapsedTimer>
#include <QEvent>
#include <QLabel>
#include <QScreen>
#include <QStyle>
#include <QTimer>
#include <system_error>

#include "first_thread.hpp"
#include "gui_fonts.hpp"
#include "icons.hpp"
#include "scan/scan_run.hpp"
#include "table_models.hpp"
#include "tqx.hpp"
#include "ui.hpp"

namespace varnelle::gui {

namespace {

QString fromUtf8(std::string_view s) { return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size())); }

// Time given to the scan's effects before the window handles input and painting again.
constexpr qint64 kDrainSliceMs = 15;

}  // namespace

TForm9::TForm9(Ui& ui, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint | Qt::WindowStaysOnTopHint),
      Label1(new QLabel(this)),
      Image1(new QLabel(this)),
      Image2(new QLabel(this)),
      ui_(ui) {
    setObjectName(QStringLiteral("Form9"));
    setWindowTitle(QStringLiteral("搜索子串"));
    setFont(songFontPoints(9));
    setFixedSize(203, 21);
    setModal(false);

    Label1->setObjectName(QStringLiteral("Label1"));
    QFont bold = font();
    bold.setBold(true);
    Label1->setFont(bold);
    Label1->setAlignment(Qt::AlignCenter);
    Label1->setGeometry(20, 2, 163, 17);
    Label1->setText(fromUtf8(ScanText::kInitialStatus));

    Image1->setObjectName(QStringLiteral("Image1"));
    Image1->setGeometry(2, 2, 16, 16);
    Image1->setPixmap(icon(IconRole::Dictionary).pixmap(16, 16));
    Image2->setObjectName(QStringLiteral("Image2"));
    Image2->setGeometry(185, 2, 16, 16);
    Image2->setPixmap(icon(IconRole::Replace).pixmap(16, 16));
}

// Blocks until a running scan has stopped, so the thread never outlives the window that receives
// its signals.
TForm9::~TForm9() { stopScanAndWait(); }

void TForm9::showForScan(const std::filesystem::path& target, bool deep) {
    target_ = target;
    deep_ = deep;
    armed_ = true;
    show();
    raise();
    activateWindow();
    // Already the active window (shown earlier and never left): no activation event
    // will come, so start now.
    if (isActiveWindow()) FormActivate();
}

void TForm9::stopScanAndWait() {
    if (thread_) {
        thread_->requestStop();
        thread_->wait();
    }
}

bool TForm9::event(QEvent* e) {
    const bool handled = QDialog::event(e);
    // The base handler runs first; the activation check then runs on every activation, and armed_
    // limits it to one start per showForScan().
    if (e->type() == QEvent::WindowActivate) FormActivate();
    return handled;
}

void TForm9::showEvent(QShowEvent* e) {
    // Centred on the screen.
    if (const QScreen* s = screen()) move(s->availableGeometry().center() - rect().center());
    QDialog::showEvent(e);
}

void TForm9::FormActivate() {
    if (!armed_) return;
    // Disarmed before any check, so a missing target cancels the start rather than retrying on the
    // next activation.
    armed_ = false;
    std::error_code ec;
    if (target_.empty() || !std::filesystem::exists(target_, ec)) {
        // Shown after the activation has been handled, so the box does not run inside it.
        QMetaObject::invokeMethod(
            this, [this] { ui_.inform(this, fromUtf8(ScanText::kTargetMissingAtStart)); }, Qt::QueuedConnection);
        return;
    }
    startScan();
}

void TForm9::startScan() {
    TQX* qx = windows_.QX;
    auto* t = new Tfirstthread(target_, this, deep_);
    connect(t, &Tfirstthread::statusChanged, this,
            [this](const QString& text) { enqueue([this, text] { Label1->setText(text); }); });
    connect(t, &Tfirstthread::messageRequested, this,
            [this, qx](const QString& text, const std::shared_ptr<QSemaphore>& done) {
                // The progress window is the box's parent while shown, otherwise the main window;
                // `done` is released only once the box is dismissed.
                enqueue([this, qx, text, done] {
                    QWidget* parent = isVisible() ? static_cast<QWidget*>(this) : qx;
                    ui_.inform(parent, text);
                    done->release();
                });
            });
    connect(t, &Tfirstthread::asciiRows, this, [this, qx](const RowBatch<AsciiEntry>& rows) {
        enqueue([qx, rows] { qx->asciiModel().appendRows(std::move(*rows)); });
    });
    connect(t, &Tfirstthread::unicodeCleared, this, [this, qx] { enqueue([qx] { qx->unicodeModel().clear(); }); });
    connect(t, &Tfirstthread::unicodeRows, this, [this, qx](const RowBatch<UnicodeEntry>& rows) {
        enqueue([qx, rows] { qx->unicodeModel().appendRows(std::move(*rows)); });
    });
    connect(t, &Tfirstthread::fontRows, this, [this, qx](const RowBatch<FontEntry>& rows) {
        enqueue([qx, rows] { qx->fontModel().appendRows(std::move(*rows)); });
    });
    // Closing the window a second time (the user closed it already) has no effect.
    connect(t, &Tfirstthread::scanEnded, this, [this] { enqueue([this] { close(); }); });
    connect(t, &QThread::finished, this, [this, t] {
        enqueue([this, t] {
            // A newer scan may already own thread_; only the finished thread's own entry is
            // cleared.
            if (thread_ == t) thread_ = nullptr;
            t->deleteLater();
            emit scanFinished();
        });
    });
    thread_ = t;
    emit scanStarted();
    t->start();
}

void TForm9::enqueue(std::function<void()> effect) {
    pending_.push_back(std::move(effect));
    // Only one drain is scheduled at a time; while draining, the running loop or its reschedule
    // picks up the new effect.
    if (!drainScheduled_ && !draining_) {
        drainScheduled_ = true;
        QMetaObject::invokeMethod(this, &TForm9::drain, Qt::QueuedConnection);
    }
}

void TForm9::drain() {
    drainScheduled_ = false;
    // A message box runs its own event loop; effects behind it wait for its answer.
    if (draining_) return;
    draining_ = true;
    QElapsedTimer slice;
    slice.start();
    // Effects run until the queue is empty or 15 ms have passed; e.g. with 40 effects of 1 ms
    // each, about 15 run now and the rest continue in the next slice.
    while (!pending_.empty() && slice.elapsed() < kDrainSliceMs) {
        auto effect = std::move(pending_.front());
        pending_.pop_front();
        effect();
    }
    draining_ = false;
    if (!pending_.empty() && !drainScheduled_) {
        drainScheduled_ = true;
        // A zero timer lets input and painting in before the next slice.
        QTimer::singleShot(0, this, &TForm9::drain);
    }
}

}  // namespace varnelle::gui
