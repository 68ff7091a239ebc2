#include <QApplication>
#include <QDir>
#include <QImage>
#include <QScrollBar>
#include <QStyle>
#include <QStyleOptionSlider>
#include <QTest>

#include "app/TableRow.h"
#include "app/TestRegistry.h"
#include "app/style/Appearance.h"

using namespace spanwell;
using spanwell::testing::TableRow;

namespace {

// The threads of this process.
int threadCount() { return static_cast<int>(QDir(QStringLiteral("/proc/self/task")).entryList(QDir::Dirs | QDir::NoDotAndDotDot).size()); }

// A scroll bar that tells the options it paints with.
class OpenScrollBar : public QScrollBar {
public:
    using QScrollBar::QScrollBar;
    QStyleOptionSlider option() const {
        QStyleOptionSlider option;
        initStyleOption(&option);
        return option;
    }
};

// A scroll bar of the application's style, `length` long, its handle at a third of its range.
struct Bar {
    Bar(Qt::Orientation orientation, ColorScheme scheme, int length) : bar(orientation) {
        bar.setPalette(palette(scheme));
        const int extent = QApplication::style()->pixelMetric(QStyle::PM_ScrollBarExtent);
        bar.resize(orientation == Qt::Vertical ? QSize(extent, length) : QSize(length, extent));
        bar.setRange(0, 1000);
        bar.setPageStep(300);
        bar.setValue(330);
    }
    QImage painted() {
        QImage image(bar.size(), QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::magenta);
        bar.render(&image);
        return image;
    }
    QRect handle() const {
        const QStyleOptionSlider option = bar.option();
        return QApplication::style()->subControlRect(QStyle::CC_ScrollBar, &option, QStyle::SC_ScrollBarSlider, &bar);
    }
    OpenScrollBar bar;
};

}  // namespace

// The application's scroll bars are painted in opaque fills, which the
// raster engine writes itself: a gradient fill taller than a few dozen lines
// is spread over a pool of threads, and the first one starts them while the
// window waits.
class ScrollBarTest : public QObject {
    Q_OBJECT
private slots:
    // First of this class, which CTest runs in a process of its own: nothing has painted before it.
    void paintingTallScrollBarsStartsNoThread() {
        const int before = threadCount();
        for (ColorScheme scheme : {ColorScheme::light, ColorScheme::dark})
            for (Qt::Orientation orientation : {Qt::Vertical, Qt::Horizontal}) {
                Bar bar(orientation, scheme, 900);
                QVERIFY(!bar.painted().isNull());
            }
        QCOMPARE(threadCount(), before);
    }

    void thePaintedBarShowsItsColours() {
        const struct {
            Qt::Orientation orientation;
            ColorScheme scheme;
        } cases[] = {
            {Qt::Vertical, ColorScheme::light},
            {Qt::Vertical, ColorScheme::dark},
            {Qt::Horizontal, ColorScheme::light},
            {Qt::Horizontal, ColorScheme::dark},
        };
        for (const auto& c : cases) {
            const TableRow row(c, cases);
            Bar bar(c.orientation, c.scheme, 600);
            const ScrollBarColors colors = scrollBarColors(palette(c.scheme));
            const QImage image = bar.painted();
            const QRect handle = bar.handle();
            QVERIFY(handle.isValid());
            QCOMPARE(image.pixel(handle.center()), colors.handle.rgba());
            QCOMPARE(image.pixel(handle.topLeft()), colors.edge.rgba());
            // Beyond the handle, away from the buttons and the edge: the groove.
            const QPoint groove = c.orientation == Qt::Vertical ? QPoint(image.width() / 2, handle.bottom() + 40)
                                                                : QPoint(handle.right() + 40, image.height() / 2);
            QCOMPARE(image.pixel(groove), colors.groove.rgba());
        }
    }
};

SPANWELL_UI_TEST(ScrollBarTest)
#include "ScrollBarTest.moc"
