// The workbench's icons are drawn from the PNGs made at build time: with no image or icon
// plugin at all (as with a Qt without SVG support) every icon has a picture at each size the
// interface uses, at single and double density.
#include <QApplication>
#include <QImageReader>
#include <QLibraryInfo>
#include <QTest>

#include "icons.hpp"

using varnelle::gui::IconRole;

class IconsTest : public QObject {
    Q_OBJECT
private slots:
    void everyIconDrawsWithoutSvgSupport();
};

void IconsTest::everyIconDrawsWithoutSvgSupport() {
#if !VARNELLE_RASTER_ICONS
    QSKIP("built without rsvg-convert: the icons are drawn from SVG");
#endif
    QVERIFY2(!QImageReader::supportedImageFormats().contains("svg"),
             "the SVG image plugin was loaded: the test would not show anything");
    for (int role = 0; role <= static_cast<int>(IconRole::Undecided); ++role) {
        const QIcon icon = varnelle::gui::icon(static_cast<IconRole>(role));
        const QList<QSize> made = icon.availableSizes();
        for (const int size : {16, 24, 32, 48}) {
            for (const int density : {1, 2}) {
                const QSize pixels(size * density, size * density);
                QVERIFY2(made.contains(pixels), qPrintable(QStringLiteral("icon %1 lacks %2 px")
                                                               .arg(role)
                                                               .arg(pixels.width())));
            }
        }
        const QImage small = icon.pixmap(QSize(16, 16), 1.0).toImage();
        QCOMPARE(small.size(), QSize(16, 16));
        QVERIFY2(small.pixelColor(8, 8).alpha() > 0 || small.pixelColor(4, 8).alpha() > 0,
                 qPrintable(QStringLiteral("icon %1 is blank").arg(role)));
        QCOMPARE(icon.pixmap(QSize(24, 24), 2.0).size(), QSize(48, 48));
    }
}

int main(int argc, char** argv) {
    // Only the platform plugin is found: no image format or icon engine plugin can read SVG.
    qputenv("QT_QPA_PLATFORM_PLUGIN_PATH",
            (QLibraryInfo::path(QLibraryInfo::PluginsPath) + QStringLiteral("/platforms"))
                .toLocal8Bit());
    QCoreApplication::setLibraryPaths({});
    QApplication app(argc, argv);
    IconsTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "icons_test.moc"
