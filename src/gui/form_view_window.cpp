/*
 * Lists the program's forms with their translation progress and misfit counts, draws the current
 * form on a FormCanvas in either the original or the translated texts, and turns canvas drags,
 * spin-box edits and the fit button into edits of the project's control table. refresh() re-reads
 * the form layouts when the program object changes and rebuilds the reports and the row-to-control
 * map on every call, then calls fillFormList() and redraw(). redraw() builds a FormPicture with
 * pictureOf() and then calls showChosen(), which fills the bounds boxes and the info line. The
 * flag refreshing_ is set whenever the window fills its own widgets, so that their change signals
 * are not taken as user edits. Every edit is first checked on a copy of the control table and then
 * applied through TableHistory::applyTables, and the resulting tablesChanged signal refreshes a
 * visible window.
 */
#include "form_view_window.hpp"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QRegularExpression>
#include <QScrollArea>
#include <QSettings>
#include <QSpinBox>
#include <QSplitter>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>
#include <limits>

#include "edit/translation_progress.hpp"
#include "form_canvas.hpp"
#include "formlayout/control_fit.hpp"
#include "formlayout/pixels.hpp"
#include "program/program.hpp"
#include "prompts.hpp"
#include "qt_text.hpp"
#include "table_history.hpp"
#include "workbench_project.hpp"

namespace varnelle::gui {

namespace {

using formlayout::Control;
using formlayout::GeometryState;
using formlayout::twipsToPixels;
using Kind = DrawnControl::Kind;

// The largest window the fit may make a form: the setting "FitMaxFormSize" ("1024x738"), else
// the fit's own default.
formlayout::FitOptions largestForm() {
    // A missing or unparsable setting falls back to a default-constructed FitOptions, so a bad
    // value never stops the fit.
    const QString text = QSettings().value(QStringLiteral("FitMaxFormSize")).toString();
    return formlayout::parseLargestForm(text.toStdString()).value_or(formlayout::FitOptions{});
}

// The runtime's control types (the classes a form record names by number).
enum Type : std::uint8_t {
    PictureBox = 0,
    Label = 1,
    TextBox = 2,
    Frame = 3,
    CommandButton = 4,
    CheckBox = 5,
    OptionButton = 6,
    ComboBox = 7,
    ListBox = 8,
    HScrollBar = 9,
    VScrollBar = 10,
    // Type numbers not named in this enum reach the default branch of kindOf and are drawn as
    // Kind::Other.
    DriveListBox = 16,
    DirListBox = 17,
    FileListBox = 18,
    Shape = 22,
    Image = 24,
};

// The geometry state is checked before the type number, so a menu, a line or a position-only
// control gets its kind whatever its type. Drive list boxes are drawn as combo boxes, and
// directory and file lists are drawn as list boxes.
Kind kindOf(const Control& c) {
    if (c.geometry == GeometryState::Menu) return Kind::Menu;
    if (c.geometry == GeometryState::Line) return Kind::Line;
    if (c.geometry == GeometryState::PositionOnly) return Kind::Invisible;
    switch (c.type) {
        case PictureBox:
            return Kind::PictureBox;
        case Label:
            return Kind::Label;
        case TextBox:
            return Kind::TextBox;
        case Frame:
            return Kind::Frame;
        case CommandButton:
            return Kind::Button;
        case CheckBox:
            return Kind::CheckBox;
        case OptionButton:
            return Kind::Option;
        case ComboBox:
        case DriveListBox:
            return Kind::ComboBox;
        case ListBox:
        case DirListBox:
        case FileListBox:
            return Kind::ListBox;
        case HScrollBar:
            return Kind::HScrollBar;
        case VScrollBar:
            return Kind::VScrollBar;
        case Shape:
            return Kind::Shape;
        case Image:
            return Kind::Image;
        default:
            return Kind::Other;
    }
}

// A face the system knows by another name here: the Chinese system faces and the classic
// dialog face, with the fonts a Linux desktop has in their place.
QFont qtFont(const formlayout::TextFont& f) {
    // Qt takes the first installed family in the list, so the stored face comes first and the
    // fallbacks follow it in order of preference.
    QFont font;
    QStringList families{fromUtf8(f.face)};
    // A half-em face, or one of the two charsets tested here, puts the CJK fallbacks ahead of the
    // Western ones, so CJK text does not land in a Latin face.
    if (formlayout::SystemFontExtents::halfEmFace(f.face) || f.charset == 134 || f.charset == 136)
        families << QStringLiteral("SimSun") << QStringLiteral("NSimSun")
                 << QStringLiteral("WenQuanYi Micro Hei") << QStringLiteral("Noto Sans CJK SC");
    families << QStringLiteral("Microsoft Sans Serif") << QStringLiteral("Liberation Sans")
             << QStringLiteral("DejaVu Sans") << QStringLiteral("WenQuanYi Micro Hei");
    font.setFamilies(families);
    // A zero or negative em size still gives a valid font, at one pixel.
    font.setPixelSize(std::max(1, formlayout::emPixels(f.size)));
    font.setBold(f.bold);
    font.setStyleStrategy(QFont::NoAntialias);
    return font;
}

Qt::Alignment alignmentOf(std::uint8_t alignment) {
    // 1 gives right alignment and 2 gives centred. Any other value, including out-of-range bytes,
    // gives left.
    return alignment == 1 ? Qt::AlignRight : alignment == 2 ? Qt::AlignHCenter : Qt::AlignLeft;
}

QString problemText(const formlayout::TextFit& fit) {
    // A nonzero lines count means the text was measured as wrapped lines, so the shortfall is
    // reported in height. Otherwise it is reported in width. Example: needPx 130 and havePx 100
    // give a message naming 130 and 100.
    return fit.lines ? QStringLiteral("文字放不下：需要 %1 像素高，控件只有 %2 像素")
                           .arg(fit.needPx)
                           .arg(fit.havePx)
                     : QStringLiteral("文字放不下：需要 %1 像素宽，控件只有 %2 像素")
                           .arg(fit.needPx)
                           .arg(fit.havePx);
}

// The nearest whole pixel: the grid a form laid out at 96 DPI has.
std::int64_t snapToPixel(std::int64_t twips) {
    // Integer division truncates toward zero, so a negative value is snapped as its mirror and
    // negated. This keeps rounding symmetric: -x always snaps to minus the snap of x.
    const std::int64_t k = formlayout::kTwipsPerPixel;
    return twips >= 0 ? (twips + k / 2) / k * k : -((-twips + k / 2) / k * k);
}

// The box starts with the full int32 range; showChosen narrows it to the stored field's size. With
// keyboard tracking off, valueChanged fires only on Enter or focus loss, so typing "1200" makes
// one edit rather than four. The box stays disabled until a control with stored bounds is chosen.
QSpinBox* boundsBox(const char* name, QWidget* parent) {
    auto* box = new QSpinBox(parent);
    box->setObjectName(QString::fromLatin1(name));
    box->setRange(std::numeric_limits<std::int32_t>::min(),
                  std::numeric_limits<std::int32_t>::max());
    box->setSuffix(QStringLiteral(" 缇"));
    box->setKeyboardTracking(false);
    box->setEnabled(false);
    return box;
}

}  // namespace

// editable is called again at each use (showChosen, setBounds, fitText), so whether edits are
// allowed can change while the window is open.
FormViewWindow::FormViewWindow(WorkbenchProject& project, TableHistory& history, Prompts& prompts,
                               std::function<bool()> editable, QWidget* parent)
    : QWidget(parent, Qt::Window),
      project_(project),
      history_(history),
      prompts_(prompts),
      editable_(std::move(editable)) {
    setObjectName(QStringLiteral("formViewWindow"));
    setWindowTitle(QStringLiteral("窗体预览"));
    resize(980, 640);

    formList_ = new QTreeWidget(this);
    formList_->setObjectName(QStringLiteral("formList"));
    formList_->setHeaderLabels(
        {QStringLiteral("窗体"), QStringLiteral("已翻译"), QStringLiteral("放不下")});
    formList_->setRootIsDecorated(false);
    formList_->setUniformRowHeights(true);
    // The list is made wide enough for a sample row holding a long form name, a full fraction and
    // the misfit header, plus a margin.
    formList_->setMinimumWidth(
        fontMetrics().horizontalAdvance(QStringLiteral("frmProperties 100/100 放不下")) + 24);
    formList_->header()->setStretchLastSection(false);
    formList_->header()->setSectionResizeMode(0, QHeaderView::Stretch);
    formList_->header()->setSectionResizeMode(1, QHeaderView::ResizeToContents);
    formList_->header()->setSectionResizeMode(2, QHeaderView::ResizeToContents);

    // The canvas is created without a parent; the scroll area takes it over in setWidget.
    canvas_ = new FormCanvas;
    scroll_ = new QScrollArea(this);
    scroll_->setObjectName(QStringLiteral("formScroll"));
    scroll_->setWidget(canvas_);
    // The canvas keeps the size redraw() gives it, and the scroll area scrolls it instead of
    // stretching it.
    scroll_->setWidgetResizable(false);
    scroll_->setBackgroundRole(QPalette::Dark);

    showOriginal_ = new QCheckBox(QStringLiteral("显示原文"), this);
    showOriginal_->setObjectName(QStringLiteral("showOriginalCheck"));
    fitButton_ = new QToolButton(this);
    fitButton_->setObjectName(QStringLiteral("fitTextButton"));
    fitButton_->setText(QStringLiteral("适应文字"));
    fitButton_->setToolTip(
        QStringLiteral("加宽放不下文字的控件：选中了控件时只加宽它，否则加宽整个窗体的"));
    // A plain click runs the button's own clicked handler, and the arrow opens the menu with the
    // two explicit choices.
    fitButton_->setPopupMode(QToolButton::MenuButtonPopup);
    auto* fitMenu = new QMenu(fitButton_);
    QAction* fitChosen = fitMenu->addAction(QStringLiteral("选中的控件"));
    fitChosen->setObjectName(QStringLiteral("fitChosenControl"));
    QAction* fitForm = fitMenu->addAction(QStringLiteral("整个窗体"));
    fitForm->setObjectName(QStringLiteral("fitWholeForm"));
    fitButton_->setMenu(fitMenu);

    chosenLabel_ = new QLabel(this);
    chosenLabel_->setObjectName(QStringLiteral("chosenControl"));
    chosenLabel_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    left_ = boundsBox("controlLeft", this);
    top_ = boundsBox("controlTop", this);
    width_ = boundsBox("controlWidth", this);
    height_ = boundsBox("controlHeight", this);
    info_ = new QLabel(this);
    info_->setObjectName(QStringLiteral("formViewInfo"));
    info_->setWordWrap(true);
    info_->setTextInteractionFlags(Qt::TextSelectableByMouse);

    auto* tools = new QHBoxLayout;
    tools->addWidget(showOriginal_);
    tools->addWidget(fitButton_);
    tools->addSpacing(12);
    tools->addWidget(chosenLabel_, 1);
    for (auto [label, box] : {std::pair{"左", left_}, std::pair{"上", top_},
                              std::pair{"宽", width_}, std::pair{"高", height_}}) {
        tools->addWidget(new QLabel(QString::fromUtf8(label), this));
        tools->addWidget(box);
    }
    auto* right = new QWidget(this);
    auto* rightLayout = new QVBoxLayout(right);
    rightLayout->setContentsMargins(0, 0, 0, 0);
    rightLayout->addLayout(tools);
    rightLayout->addWidget(scroll_, 1);
    rightLayout->addWidget(info_);

    auto* split = new QSplitter(this);
    split->setObjectName(QStringLiteral("formViewSplitter"));
    split->addWidget(formList_);
    split->addWidget(right);
    split->setStretchFactor(1, 1);
    split->setSizes({220, 760});
    // The window's panel carries the name skins give a main window's surface, so that a skin
    // draws this window like the others (a skin's colours are for its own backgrounds).
    auto* panel = new QWidget(this);
    panel->setObjectName(QStringLiteral("centralWidget"));
    auto* panelLayout = new QVBoxLayout(panel);
    panelLayout->addWidget(split);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(panel);

    // clear() and setCurrentItem() emit this signal while the list is being filled; refreshing_
    // keeps that from switching forms. A null item comes from a cleared list. UserRole holds the
    // form's index in reports_.
    connect(formList_, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem* item) {
        if (refreshing_ || !item) return;
        showForm(item->data(0, Qt::UserRole).toULongLong());
    });
    connect(showOriginal_, &QCheckBox::toggled, this, [this] { redraw(); });
    // After a click the boxes and info line follow the new choice, and the first ASCII-table row
    // tied to it, if there is one, is announced so that another view can show it.
    connect(canvas_, &FormCanvas::controlChosen, this, [this](std::optional<std::size_t> control) {
        showChosen();
        if (auto row = firstRowOf(control)) emit asciiRowChosen(*row);
    });
    connect(canvas_, &FormCanvas::controlDragged, this, &FormViewWindow::applyBounds);
    // A plain click fits the whole form when nothing is chosen, and only the chosen control
    // otherwise.
    connect(fitButton_, &QToolButton::clicked, this, [this] { fitText(!canvas_->chosen()); });
    connect(fitChosen, &QAction::triggered, this, [this] { fitText(false); });
    connect(fitForm, &QAction::triggered, this, [this] { fitText(true); });
    for (auto [box, field] :
         {std::pair{left_, BoundsField::Left}, std::pair{top_, BoundsField::Top},
          std::pair{width_, BoundsField::Width}, std::pair{height_, BoundsField::Height}}) {
        // Values that showChosen sets under refreshing_ are ignored, as is any change with no
        // control chosen; only user entries become edits.
        connect(box, &QSpinBox::valueChanged, this, [this, field = field](int value) {
            if (refreshing_ || !canvas_->chosen()) return;
            setBound(*canvas_->chosen(), field, value);
        });
    }
    // Every change of the tables may change what the forms show.
    connect(&history_, &TableHistory::tablesChanged, this, [this] {
        // A hidden window skips the work.
        if (isVisible()) refresh();
    });
}

FormViewWindow::~FormViewWindow() = default;

// The layouts in originals_ come from the program's bytes, so they are rebuilt only when the
// program object itself changes. Clearing form_ there drops a form index that would belong to the
// old program.
void FormViewWindow::refresh() {
    const auto program = project_.program();
    if (program != program_) {
        program_ = program;
        originals_.clear();
        form_.reset();
        // Without a deep scan originals_ stays empty, which below also leaves reports_ empty and
        // the list showing a placeholder.
        if (program_ && project_.deep()) {
            if (auto forms = program_->forms()) {
                for (const auto& f : (*forms)->forms)
                    originals_.push_back(formlayout::layoutOf(f, program_->bytes()));
            }
        }
    }
    // The reports depend on the tables (translations, fonts, control edits), so they are rebuilt
    // on every call.
    reports_.clear();
    rowPlaces_.clear();
    if (!originals_.empty()) {
        if (auto forms = program_->forms())
            reports_ =
                formlayout::formReports(**forms, program_->bytes(), project_.tables(), extents_);
    }
    // rowPlaces_ maps an ASCII row to its form and control, with nullopt for the form's own texts.
    // try_emplace keeps the first place a row is seen, so a row shared by several controls leads
    // to the first of them.
    for (std::size_t f = 0; f < reports_.size(); ++f) {
        for (const auto& t : reports_[f].formTexts) rowPlaces_.try_emplace(t.row, f, std::nullopt);
        for (const auto& cr : reports_[f].controls)
            for (const auto& t : cr.texts) rowPlaces_.try_emplace(t.row, f, cr.control);
    }
    // The current form survives a refresh while its index is still in range; otherwise the first
    // form, if any, is shown.
    if (form_ && *form_ >= reports_.size()) form_.reset();
    if (!form_ && !reports_.empty()) form_ = 0;
    fillFormList();
    redraw();
}

// refreshing_ keeps the signals that clear() and setCurrentItem() emit from reaching showForm.
void FormViewWindow::fillFormList() {
    refreshing_ = true;
    formList_->clear();
    const auto& ascii = project_.tables().ascii.rows();
    for (std::size_t f = 0; f < reports_.size(); ++f) {
        const auto& report = reports_[f];
        TranslationProgress progress;
        // Rows are matched to the form by name, not by index.
        for (const auto& row : ascii)
            if (row.form == report.layout.name) progress.add(row.status);
        // The count is the layout problems plus the controls whose main text does not fit.
        std::size_t misfits = report.problems.size();
        for (const auto& cr : report.controls)
            if (cr.fit && !cr.fit->fits()) ++misfits;
        auto* item = new QTreeWidgetItem(formList_);
        item->setText(0, fromUtf8(report.layout.name));
        item->setText(1, fromUtf8(progress.fraction()));
        item->setText(2, misfits ? QString::number(misfits) : QString());
        if (misfits) item->setForeground(2, QColor(0xC0, 0x10, 0x10));
        item->setData(0, Qt::UserRole, qulonglong(f));
        if (form_ == f) formList_->setCurrentItem(item);
    }
    // The placeholder cannot be selected. It tells a loaded program without a deep scan apart from
    // having no forms at all.
    if (reports_.empty()) {
        auto* item = new QTreeWidgetItem(formList_);
        item->setText(0, program_ && !project_.deep() ? QStringLiteral("（只有深度扫描读出窗体）")
                                                      : QStringLiteral("（没有窗体）"));
        item->setFlags(Qt::NoItemFlags);
    }
    refreshing_ = false;
}

void FormViewWindow::showForm(std::optional<std::size_t> form) {
    // An out-of-range index is treated as no form. Choosing the form already shown does nothing,
    // so the chosen control is kept.
    if (form && *form >= reports_.size()) form.reset();
    if (form_ == form) return;
    form_ = form;
    // Control indices belong to the old form, so the choice is cleared before drawing the new one.
    canvas_->choose(std::nullopt);
    redraw();
}

void FormViewWindow::redraw() {
    // Without a form the canvas gets an empty picture. The resize is needed because the scroll
    // area does not size the canvas.
    canvas_->setPicture(form_ ? pictureOf(reports_[*form_]) : FormPicture{});
    canvas_->resize(canvas_->sizeHint());
    showChosen();
}

// Each text is taken from the ASCII table by row, either the original or the translation, and
// decoded with the project's code page. A control whose geometry cannot be drawn is left out of
// the picture.
FormPicture FormViewWindow::pictureOf(const formlayout::FormReport& report) const {
    const bool original = showOriginal_->isChecked();
    const ProjectTables& tables = project_.tables();
    const CodePage& codePage = tables.codePage;
    const auto& ascii = tables.ascii.rows();
    const auto shown = [&](std::size_t row) {
        const auto& r = ascii[row];
        return fromCodePage(original ? r.original : r.translation, codePage);
    };
    const auto& layout = report.layout;
    FormPicture picture;
    // Only these two border style values draw a sizable window frame.
    picture.sizable = layout.borderStyle == 2 || layout.borderStyle == 5;
    if (layout.client) {
        picture.client =
            QSize(twipsToPixels(layout.client->width), twipsToPixels(layout.client->height));
    } else {
        // A layout without a stored client size is drawn at 320 × 240 pixels.
        picture.client = QSize(320, 240);
    }
    picture.caption = fromUtf8(layout.name);
    // When several Caption texts are present, the last one wins.
    for (const auto& t : report.formTexts)
        if (t.property == "Caption") picture.caption = shown(t.row);
    // Sizes are in ten-thousandths of a point, as the info line's division by 10000 shows, so
    // 90000 is a 9-point face.
    const formlayout::TextFont menuFace{.face = original ? "MS Sans Serif" : "宋体", .size = 90000};
    picture.captionFont = qtFont(menuFace);

    // Where each control's client area starts in the form's: a picture box's children lie
    // inside its border, a frame's in its whole area.
    std::vector<QPoint> origins(layout.controls.size());
    std::vector<QRect> rects(layout.controls.size());
    int menuX = 0;
    for (std::size_t i = 0; i < layout.controls.size(); ++i) {
        const Control& c = layout.controls[i];
        const auto& cr = report.controls[i];
        // Parents come before their children, so a parent's origin is already known. A parent
        // index that is negative or not earlier in the list puts the control at the client area's
        // origin.
        const QPoint base = c.parent >= 0 && static_cast<std::size_t>(c.parent) < i
                                ? origins[static_cast<std::size_t>(c.parent)]
                                : QPoint(0, 0);
        DrawnControl d;
        d.control = i;
        d.kind = kindOf(c);
        d.visible = c.visible;
        d.label = fromUtf8(layout.name + "/" + c.displayName()) + QStringLiteral(" (") +
                  fromUtf8(c.typeName) + QStringLiteral(")");
        // The original as a Western system shows it: the stored font, or the runtime's default.
        const formlayout::TextFont font =
            original ? formlayout::TextFont{codePage.toUtf8Lossy(c.font.face), c.font.size,
                                            c.font.bold(), c.font.charset}
                     : cr.font;
        d.font = qtFont(font);
        d.alignment = alignmentOf(c.alignment);
        // List(n) texts become the list's items in order. A Caption always replaces the text,
        // while a Text is taken only while nothing is set, so the first Text is kept.
        for (const auto& t : cr.texts) {
            if (t.property.starts_with("List(")) {
                d.items << shown(t.row);
            } else if (t.property == "Caption" || (t.property == "Text" && d.text.isEmpty())) {
                d.text = shown(t.row);
            }
        }
        switch (c.geometry) {
            case GeometryState::Bounds:
            case GeometryState::DefaultBounds: {
                std::int32_t width = c.bounds.width;
                // Only the translated view shows a width grown by the fit; the original keeps the
                // stored width.
                if (!original && cr.grownWidth) width = *cr.grownWidth;
                d.rect =
                    QRect(base + QPoint(twipsToPixels(c.bounds.left), twipsToPixels(c.bounds.top)),
                          QSize(twipsToPixels(width), twipsToPixels(c.bounds.height)));
                // DefaultBounds controls are drawn but cannot be moved, since they have no stored
                // bounds to change.
                d.editable = c.geometry == GeometryState::Bounds;
                break;
            }
            case GeometryState::PositionOnly:
                d.rect =
                    QRect(base + QPoint(twipsToPixels(c.bounds.left), twipsToPixels(c.bounds.top)),
                          QSize(28, 28));
                d.text = fromUtf8(c.typeName);
                break;
            case GeometryState::Line: {
                // Lines are in their container's scale; only twips are drawn.
                const auto& scale = c.parent >= 0
                                        ? layout.controls[static_cast<std::size_t>(c.parent)].scale
                                        : layout.scale;
                // A line in any other scale is left out of the picture entirely.
                if (scale.mode != formlayout::ScaleMode::Twip) continue;
                d.line = QLine(base + QPoint(twipsToPixels(std::lround(c.line[0])),
                                             twipsToPixels(std::lround(c.line[1]))),
                               base + QPoint(twipsToPixels(std::lround(c.line[2])),
                                             twipsToPixels(std::lround(c.line[3]))));
                // The line's bounding box, normalised so that a line drawn right-to-left or
                // bottom-to-top still has a positive size.
                d.rect = QRect(d.line.p1(), d.line.p2()).normalized();
                break;
            }
            case GeometryState::Menu: {
                if (c.parent >= 0) continue;  // items of a menu are not in the bar
                d.font = picture.captionFont;
                // The pattern removes each "&" not followed by another: "&File" becomes "File" and
                // "A&&B" becomes "A&B". The width adds 12 pixels of padding.
                const QString plain =
                    QString(d.text).remove(QRegularExpression(QStringLiteral("&(?!&)")));
                const int w = QFontMetrics(d.font).horizontalAdvance(plain) + 12;
                // The menu bar sits 19 pixels above the client area. A hidden menu takes no room,
                // so the next menu starts at the same x.
                d.rect = QRect(menuX, -19, w, 19);
                if (c.visible) menuX += w;
                break;
            }
            case GeometryState::Unknown:
                continue;
        }
        // A hosted control always shows its class name, replacing any text it had.
        if (d.kind == Kind::Other) d.text = fromUtf8(c.typeName);
        // A label wraps unless AutoSize is on and WordWrap is off; an AutoSize label with WordWrap
        // also wraps. Other controls wrap when MultiLine is set.
        d.wordWrap = d.kind == Kind::Label ? !(c.autoSize && !c.wordWrap) : c.multiLine;
        // A label has a border only when its border style is 1; any other control has one whenever
        // its style is nonzero.
        d.border = d.kind == Kind::Label ? c.borderStyle == 1 : c.borderStyle != 0;
        // Misfits are marked only in the translated view, since the original texts are the ones
        // the form was made for.
        if (!original && cr.fit && !cr.fit->fits()) {
            d.misfit = true;
            d.problem = problemText(*cr.fit);
        }
        // Each header cell is drawn, but only a cell that does not fit in the translated view
        // marks the control and adds a line, prefixed with the cell's property, to the problem
        // text.
        for (const auto& item : cr.items) {
            const bool cut = !original && !item.fit.fits();
            d.cells.push_back({shown(item.row), item.leftPx, item.widthPx, cut});
            if (!cut) continue;
            d.misfit = true;
            d.problem += (d.problem.isEmpty() ? QString() : QStringLiteral("\n")) +
                         fromUtf8(item.property) + QStringLiteral("：") + problemText(item.fit);
        }
        // A layout problem is an overlap with a named sibling, a left or top edge before the
        // container's start, or a right or bottom edge past its end. Each one adds a line of its
        // own.
        for (const auto& problem : report.problems) {
            if (problem.control != i) continue;
            const QString line =
                problem.kind == formlayout::LayoutProblem::Kind::Overlap && problem.sibling
                    ? QStringLiteral("与 %1 重叠：右/下边到 %2 像素，那里从 %3 像素起")
                          .arg(fromUtf8(layout.controls[*problem.sibling].displayName()))
                          .arg(problem.needPx)
                          .arg(problem.havePx)
                : problem.edge == formlayout::LayoutProblem::Edge::Left ||
                        problem.edge == formlayout::LayoutProblem::Edge::Top
                    ? QStringLiteral("超出容器：%1在 %2 像素，容器从 0 像素起")
                          .arg(problem.edge == formlayout::LayoutProblem::Edge::Left
                                   ? QStringLiteral("左边")
                                   : QStringLiteral("上边"))
                          .arg(problem.needPx)
                    : QStringLiteral("超出容器：需要 %1 像素，只有 %2 像素")
                          .arg(problem.needPx)
                          .arg(problem.havePx);
            d.problem += (d.problem.isEmpty() ? QString() : QStringLiteral("\n")) + line;
        }
        rects[i] = d.rect;
        // Children are placed from this control's top-left corner, moved 2 pixels in on each axis
        // inside a picture box's border.
        origins[i] = d.rect.topLeft();
        if (c.type == PictureBox && c.borderStyle != 0) origins[i] += QPoint(2, 2);
        picture.controls.push_back(std::move(d));
    }
    return picture;
}

// For the form itself this returns the first form text. For a control it prefers the row whose fit
// was measured, then its first text. Both return nothing when there is no text.
std::optional<std::size_t> FormViewWindow::firstRowOf(std::optional<std::size_t> control) const {
    if (!form_) return std::nullopt;
    const auto& report = reports_[*form_];
    if (!control) {
        if (report.formTexts.empty()) return std::nullopt;
        return report.formTexts.front().row;
    }
    const auto& cr = report.controls.at(*control);
    if (cr.fitRow) return cr.fitRow;
    if (cr.texts.empty()) return std::nullopt;
    return cr.texts.front().row;
}

void FormViewWindow::showAsciiRow(std::size_t row) {
    // A row that no form shows leaves the view as it is.
    const auto place = rowPlaces_.find(row);
    if (place == rowPlaces_.end()) return;
    const auto [form, control] = place->second;
    if (form_ != form) {
        form_ = form;
        // The list item is selected under refreshing_, so the change signal does not run showForm
        // again. The choice is cleared before redraw because its index belongs to the old form.
        refreshing_ = true;
        for (int i = 0; i < formList_->topLevelItemCount(); ++i) {
            QTreeWidgetItem* item = formList_->topLevelItem(i);
            if (item->data(0, Qt::UserRole).toULongLong() == form) formList_->setCurrentItem(item);
        }
        refreshing_ = false;
        canvas_->choose(std::nullopt);
        redraw();
    }
    canvas_->choose(control);
    showChosen();
    if (control) {
        // Bring the chosen control into sight.
        for (const DrawnControl& c : canvas_->picture().controls) {
            if (c.control != *control) continue;
            // The control's rectangle is in client pixels, so adding clientOrigin gives canvas
            // coordinates. The margins keep the whole control and 20 pixels around it in view.
            const QPoint at = c.rect.center() + canvas_->clientOrigin();
            scroll_->ensureVisible(at.x(), at.y(), c.rect.width() / 2 + 20,
                                   c.rect.height() / 2 + 20);
        }
    }
}

void FormViewWindow::showChosen() {
    // refreshing_ keeps setRange and setValue from sending edits back through valueChanged.
    refreshing_ = true;
    const auto chosen = canvas_->chosen();
    const Control* c = form_ && chosen ? &reports_[*form_].layout.controls.at(*chosen) : nullptr;
    // Only controls with stored bounds (GeometryState::Bounds) can be edited; others show zeros in
    // disabled boxes.
    const bool editable = c && c->geometry == GeometryState::Bounds;
    for (auto [box, field] :
         {std::pair{left_, BoundsField::Left}, std::pair{top_, BoundsField::Top},
          std::pair{width_, BoundsField::Width}, std::pair{height_, BoundsField::Height}}) {
        box->setEnabled(editable && editable_());
        if (!editable) {
            box->setValue(0);
            continue;
        }
        const auto& stored = c->bounds.fields[static_cast<std::size_t>(field)];
        const bool size = field == BoundsField::Width || field == BoundsField::Height;
        // A two-byte field gets the signed 16-bit range, -32768 to 32767, and a width or height is
        // never below 0, so the box cannot take a value the record cannot store.
        const std::int32_t limit =
            stored.size == 2 ? 0x7FFF : std::numeric_limits<std::int32_t>::max();
        box->setRange(size ? 0 : -limit - 1, limit);
        box->setValue(formlayout::boundsValue(c->bounds, field));
    }
    QString info;
    if (c) {
        chosenLabel_->setText(fromUtf8(c->displayName() + " (" + c->typeName + ")"));
        const auto& cr = reports_[*form_].controls.at(*chosen);
        // The size is shown in points, so 90000 reads as 9.
        info = QStringLiteral("字体：%1 %2 磅%3（%4）")
                   .arg(fromUtf8(cr.font.face))
                   .arg(cr.font.size / 10000.0)
                   .arg(cr.font.bold ? QStringLiteral(" 粗体") : QString())
                   .arg(fromUtf8(extents_.modelName(cr.font)));
        if (cr.fit)
            info += QStringLiteral("；文字需要 %1 像素%2，有 %3 像素")
                        .arg(cr.fit->needPx)
                        .arg(cr.fit->lines ? QStringLiteral("高") : QStringLiteral("宽"))
                        .arg(cr.fit->havePx);
        if (!c->visible) info += QStringLiteral("；运行时不可见");
        if (!editable) info += QStringLiteral("；没有存储的位置和大小，不能移动");
    } else if (form_) {
        const auto& layout = reports_[*form_].layout;
        chosenLabel_->setText(fromUtf8(layout.name));
        if (layout.client)
            info = QStringLiteral("工作区 %1 × %2 像素（%3 × %4 缇）")
                       .arg(twipsToPixels(layout.client->width))
                       .arg(twipsToPixels(layout.client->height))
                       .arg(layout.client->width)
                       .arg(layout.client->height);
    } else {
        chosenLabel_->clear();
    }
    info_->setText(info);
    fitButton_->setEnabled(form_.has_value() && editable_());
    refreshing_ = false;
}

// Each pixel change becomes a new twip value, snapped to whole pixels: the stored value plus the
// change times kTwipsPerPixel. Fields that did not change are not written, and a drag that ends
// where it began writes nothing. The label says resize when the size changed, and move otherwise.
void FormViewWindow::applyBounds(std::size_t control, QRect from, QRect to) {
    if (!form_) return;
    const Control& c = reports_[*form_].layout.controls.at(control);
    std::vector<std::pair<BoundsField, std::int64_t>> values;
    const auto moved = [&](BoundsField field, int deltaPx) {
        if (deltaPx == 0) return;
        const std::int64_t now = formlayout::boundsValue(c.bounds, field);
        values.emplace_back(field,
                            snapToPixel(now + std::int64_t{deltaPx} * formlayout::kTwipsPerPixel));
    };
    moved(BoundsField::Left, to.x() - from.x());
    moved(BoundsField::Top, to.y() - from.y());
    moved(BoundsField::Width, to.width() - from.width());
    moved(BoundsField::Height, to.height() - from.height());
    if (values.empty()) return;
    const bool resized = to.size() != from.size();
    const QString label =
        (resized ? QStringLiteral("调整控件大小 ") : QStringLiteral("移动控件 ")) +
        fromUtf8(reports_[*form_].layout.name + "/" + c.displayName());
    setBounds(control, values, label);
}

// The value comes from a spin box, so it is already in twips and is written without snapping.
bool FormViewWindow::setBound(std::size_t control, BoundsField field, std::int64_t value) {
    if (!form_) return false;
    const Control& c = reports_[*form_].layout.controls.at(control);
    return setBounds(control, {{field, value}},
                     QStringLiteral("修改控件 %1 的 %2")
                         .arg(fromUtf8(reports_[*form_].layout.name + "/" + c.displayName()),
                              fromUtf8(std::string(boundsFieldName(field)))));
}

bool FormViewWindow::setBounds(std::size_t control,
                               const std::vector<std::pair<BoundsField, std::int64_t>>& values,
                               const QString& label) {
    // Edits need the form's original layout and the editing permission; without them nothing
    // changes and false is returned.
    if (!form_ || *form_ >= originals_.size() || !editable_()) return false;
    // All fields or none: the edits are tried on a copy first.
    ControlEditTable edits = project_.tables().controls;
    for (const auto& [field, value] : values) {
        if (auto set =
                formlayout::setControlBound(edits, originals_[*form_], control, field, value);
            !set) {
            prompts_.error(this, fromUtf8(set.error().describe()));
            showChosen();
            return false;
        }
    }
    // All the fields are applied as one change under one label, marking only the control table as
    // changed.
    return history_.applyTables(label, {.controls = true},
                                [&](ProjectTables& t) { t.controls = std::move(edits); });
}

void FormViewWindow::fitText(bool wholeForm) {
    // The fit needs a form, permission to edit and a loaded program, and a single-control fit also
    // needs a chosen control.
    if (!form_ || !editable_() || !program_) return;
    const auto chosen = canvas_->chosen();
    if (!wholeForm && !chosen) return;
    auto forms = program_->forms();
    if (!forms) return;
    const std::size_t form = *form_;
    formlayout::FitOutcome outcome;
    // The filter limits the fit to the shown form and, unless the whole form is fitted, to the
    // chosen control. The fit runs inside applyTables, so every width it grows is stored as one
    // labelled change.
    history_.applyTables(QStringLiteral("适应文字"), {.controls = true}, [&](ProjectTables& t) {
        outcome = formlayout::fitControls(
            reports_, **forms, program_->bytes(), t, extents_,
            [&](std::size_t f, std::size_t control) {
                return f == form && (wholeForm || control == *chosen);
            },
            largestForm());
    });
    // The outcome is always reported, one line per entry from describeFit, in a single message.
    QStringList lines;
    for (const auto& line : formlayout::describeFit(outcome)) lines << fromUtf8(line);
    prompts_.inform(this, lines.join(QLatin1Char('\n')), QStringLiteral("适应文字"));
}

}  // namespace varnelle::gui
