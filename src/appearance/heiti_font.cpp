/*
 * Walks a fixed preference list and takes the first family installed, compared without case, then
 * applies the point size. When none is installed, the default QFont family stays.
 */
#include "appearance/heiti_font.hpp"

#include <QFontDatabase>
#include <QStringList>

namespace varnelle {

QFont heitiFont(qreal pointSize) {
    static const QStringList candidates{
        QStringLiteral("黑体"),
        QStringLiteral("SimHei"),
        QStringLiteral("Noto Sans CJK SC"),
        QStringLiteral("Source Han Sans SC"),
        QStringLiteral("WenQuanYi Zen Hei"),
        QStringLiteral("Microsoft YaHei"),
    };
    const QStringList installed = QFontDatabase::families();
    QFont font;
    for (const QString& family : candidates) {
        if (installed.contains(family, Qt::CaseInsensitive)) {
            font.setFamily(family);
            break;
        }
    }
    font.setPointSizeF(pointSize);
    return font;
}

}  // namespace varnelle
