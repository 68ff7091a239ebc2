/*
 * Tests the icon helpers: how symbol names map to theme icon names, loading those icons, tinting a
 * symbol to one colour at a given size and device pixel ratio, and the bundled application icon.
 * Tests that need real theme images skip when no Breeze theme index is found on the theme search
 * paths.
 */
#include <QDir>
#include <QFile>
#include <QImage>
#include <QTest>

#include "app/style/Icons.h"
#include "app/TestRegistry.h"

using namespace spanwell;

namespace {
// True as soon as any theme search path holds breeze/index.theme.
bool breezeInstalled() {
    for (const QString& root : QIcon::themeSearchPaths())
        if (QFile::exists(root + QStringLiteral("/breeze/index.theme"))) return true;
    return false;
}
}  // namespace

class IconsTest : public QObject {
    Q_OBJECT
private slots:
    void everySymbolOfTheViewsHasAThemeIcon() {
        if (!breezeInstalled()) QSKIP("the Breeze icon theme is not installed");
        // At least 30 symbols guards against a symbol list that comes back nearly empty.
        QVERIFY(knownSymbols().size() >= 30);
        for (const QString& symbol : knownSymbols()) {
            QVERIFY2(!themeIconNames(symbol.toStdString()).isEmpty(), qPrintable(symbol));
            QVERIFY2(!symbolIcon(symbol.toStdString()).isNull(), qPrintable(symbol));
        }
    }

    void anUnknownSymbolDrawsNothing() {
        QVERIFY(themeIconNames("no.such.symbol").isEmpty());
        QVERIFY(symbolIcon("no.such.symbol").isNull());
        // An unknown symbol still yields a pixmap of the size asked for, with every pixel fully
        // transparent.
        QImage image = tintedSymbol("no.such.symbol", 16, Qt::red).toImage();
        QCOMPARE(image.size(), QSize(16, 16));
        for (int y = 0; y < 16; ++y)
            for (int x = 0; x < 16; ++x) QCOMPARE(qAlpha(image.pixel(x, y)), 0);
    }

    void aTintedSymbolIsItsShapeInOneColour() {
        if (!breezeInstalled()) QSKIP("the Breeze icon theme is not installed");
        const QColor tint(0x23, 0x9A, 0x4A);
        // 22 logical pixels at device pixel ratio 2.0 give a 44×44 image, and converting to ARGB32
        // lets pixel() report alpha in one known format.
        QImage image = tintedSymbol("folder", 22, tint, 2.0).toImage().convertToFormat(QImage::Format_ARGB32);
        QCOMPARE(image.size(), QSize(44, 44));
        int inked = 0;
        for (int y = 0; y < image.height(); ++y) {
            for (int x = 0; x < image.width(); ++x) {
                QColor pixel = QColor::fromRgba(image.pixel(x, y));
                // Pixels with alpha below 200 are skipped as soft edges; every solid pixel must
                // have the tint's exact RGB, and more than 50 of them shows that a shape was
                // drawn.
                if (pixel.alpha() < 200) continue;
                ++inked;
                QCOMPARE(pixel.rgb(), tint.rgb());
            }
        }
        QVERIFY(inked > 50);
    }

    void aSymbolShippedOnlySmallFillsTheSizeAsked() {
        if (!breezeInstalled()) QSKIP("the Breeze icon theme is not installed");
        // The theme ships the gauge at 16 and 22 only; asked at 44 it is drawn
        // at 44, not as a small mark in the middle.
        QVERIFY(symbolIcon("gauge.with.dots.needle.bottom.50percent").actualSize(QSize(44, 44)).width() < 44);
        QImage image = tintedSymbol("gauge.with.dots.needle.bottom.50percent", 44, Qt::black).toImage();
        int left = image.width(), right = -1;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                if (qAlpha(image.pixel(x, y)) > 128) {
                    left = std::min(left, x);
                    right = std::max(right, x);
                }
        // The ink from column left to column right must span more than 30 of the 44 pixels.
        QVERIFY2(right - left > 30, qPrintable(QStringLiteral("ink spans %1 pixels").arg(right - left)));
    }

    void theApplicationIconIsBundled() {
        QIcon icon = applicationIcon();
        QVERIFY(!icon.isNull());
        QImage image = icon.pixmap(64, 64).toImage();
        QCOMPARE(image.size(), QSize(64, 64));
        // The centre must be painted and the corner must be transparent.
        QVERIFY(qAlpha(image.pixel(32, 32)) > 0);
        QCOMPARE(qAlpha(image.pixel(0, 0)), 0);  // rounded corners
    }
};

SPANWELL_UI_TEST(IconsTest)
#include "IconsTest.moc"
