/*
 * Converts a Windows file-dialog filter string into Qt's filter syntax, one entry per name and
 * pattern pair.
 */
#include "file_filter.hpp"

#include <QStringList>

namespace varnelle::gui {

QString qtFileFilter(const QString& windowsFilter) {
    const QStringList parts = windowsFilter.split(u'|');
    QStringList entries;
    // Parts are taken in pairs of name and patterns; a trailing name with no pattern part is
    // dropped by the i + 1 < size test.
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
        QStringList patterns;
        for (const QString& raw : parts[i + 1].split(u';', Qt::SkipEmptyParts)) {
            const QString p = raw.trimmed();
            if (p == u"*.*" || p == u"*") {
                patterns << QStringLiteral("*");
                continue;
            }
            // Each pattern is offered as written, in lower case and in upper case, each only once:
            // "*.Txt" gives "*.Txt *.txt *.TXT".
            for (const QString& v : {p, p.toLower(), p.toUpper()}) {
                if (!patterns.contains(v)) patterns << v;
            }
        }
        patterns.removeDuplicates();
        entries << parts[i] + QStringLiteral(" (") + patterns.join(u' ') + u')';
    }
    return entries.join(QStringLiteral(";;"));
}

}  // namespace varnelle::gui
