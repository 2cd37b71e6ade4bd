#include "icons.hpp"

#include <QDir>
#include <QFileInfo>
#include <QHash>

#include "qt_text.hpp"
#include "tables/entries.hpp"
#include "usage/ascii_names.hpp"
#include "usage/constant_verdict.hpp"

// The icon resources live in a static library: register them before the first use.
static void initIconResource() {
    Q_INIT_RESOURCE(icons);
    Q_INIT_RESOURCE(icons_raster);
}

namespace varnelle::gui {

namespace {

const char* fileOf(IconRole role) {
    switch (role) {
        case IconRole::Open:
            return ":/icons/open.svg";
        case IconRole::TestRun:
            return ":/icons/test.svg";
        case IconRole::Restore:
            return ":/icons/restore.svg";
        case IconRole::Help:
            return ":/icons/help.svg";
        case IconRole::About:
            return ":/icons/about.svg";
        case IconRole::Delete:
            return ":/icons/delete.svg";
        case IconRole::Cancel:
            return ":/icons/cancel.svg";
        case IconRole::LengthFlag:
            return ":/icons/flag.svg";
        case IconRole::Font:
            return ":/icons/font_tt.svg";
        case IconRole::Translated:
            return ":/icons/folder_arrow.svg";
        case IconRole::Untranslated:
            return ":/icons/pen_paper.svg";
        case IconRole::Ascii:
            return ":/icons/text_a.svg";
        case IconRole::Unicode:
            return ":/icons/text_u.svg";
        case IconRole::Dictionary:
            return ":/icons/book.svg";
        case IconRole::Replace:
            return ":/icons/replace.svg";
        case IconRole::Up:
            return ":/icons/up.svg";
        case IconRole::FromDictionary:
            return ":/icons/from_dict.svg";
        case IconRole::NeedsReview:
            return ":/icons/review.svg";
        case IconRole::FromMemory:
            return ":/icons/from_memory.svg";
        case IconRole::Undecided:
            return ":/icons/undecided.svg";
    }
    return "";
}

// The PNGs rendered from the SVG at build time, at every size made, come first: they need no
// SVG support at run time (the Windows build's Qt has none). A build without them uses the SVG.
QIcon load(const QString& svgFile) {
    const QDir raster(QStringLiteral(":/icons/raster"));
    QIcon icon;
    const QString sizes = QFileInfo(svgFile).completeBaseName() + QStringLiteral("-*.png");
    for (const QString& png : raster.entryList({sizes}, QDir::Files))
        icon.addFile(raster.filePath(png));
    return icon.isNull() ? QIcon(svgFile) : icon;
}

}  // namespace

QIcon icon(IconRole role) {
    // Icons are asked for on every paint of a table cell: build each one once.
    static QHash<int, QIcon> cache;
    static const bool registered = (initIconResource(), true);
    (void)registered;
    const int key = static_cast<int>(role);
    auto it = cache.find(key);
    if (it == cache.end()) it = cache.insert(key, load(QString::fromLatin1(fileOf(role))));
    return *it;
}

namespace {
QIcon statusImage(RowStatus status) {
    switch (status) {
        case RowStatus::Translated: return icon(IconRole::Translated);
        case RowStatus::DoNotTranslate: return icon(IconRole::Cancel);
        case RowStatus::FromDictionary: return icon(IconRole::FromDictionary);
        case RowStatus::FromMemory: return icon(IconRole::FromMemory);
        case RowStatus::NeedsReview: return icon(IconRole::NeedsReview);
        case RowStatus::Untranslated:
        case RowStatus::Pseudo:
            break;
    }
    return icon(IconRole::Untranslated);
}
}  // namespace

QIcon rowImage(const AsciiEntry& row) {
    return statusImage(row.status);
}
QIcon rowImage(const UnicodeEntry& row) {
    if (row.status == RowStatus::Untranslated && usage::isUndecidedUsage(row.usage))
        return icon(IconRole::Undecided);
    return statusImage(row.status);
}
QIcon rowImage(const FontEntry&) {
    return icon(IconRole::Font);
}
QString rowToolTip(const AsciiEntry& row) {
    QString tip = fromUtf8(statusName(row.status));
    if (row.status == RowStatus::DoNotTranslate) {
        if (const auto reason = usage::asciiNameReason(row))
            tip +=
                QStringLiteral("\n") + fromUtf8(*reason) + QStringLiteral("：字典汉化不会修改它");
    }
    if (!row.note.empty()) tip += QStringLiteral("\n备注：") + fromUtf8(row.note);
    return tip;
}
QString rowToolTip(const FontEntry&) { return {}; }
QString rowToolTip(const UnicodeEntry& row) {
    QString tip = fromUtf8(statusName(row.status));
    if (!row.usage.empty()) tip += QStringLiteral("\n用途：") + fromUtf8(row.usage);
    if (row.status == RowStatus::DoNotTranslate && !row.usage.empty())
        tip += QStringLiteral("\n程序使用的名称：字典汉化不会修改它");
    if (row.status == RowStatus::Untranslated && usage::isUndecidedUsage(row.usage))
        tip += QStringLiteral("\n用法未定：字典汉化默认不修改它，请自行决定是否翻译");
    if (!row.note.empty()) tip += QStringLiteral("\n备注：") + fromUtf8(row.note);
    return tip;
}

QIcon balanceImage(bool balanced) {
    return icon(balanced ? IconRole::Translated : IconRole::Untranslated);
}

}  // namespace varnelle::gui
