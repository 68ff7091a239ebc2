/*
 * Tests the segmented bar at three levels. barFills turns sized segments into spans across a
 * width, each span proportional to its segment's share of the total. barSegments turns the
 * dashboard's category segments and the tray's space segments into bar segments. SegmentedBar
 * paints the resulting fills. Plain segments keep their room but get no fill, quiet ones get a
 * fill without a colour, and empty sizes or a zero width paint nothing.
 */
#include <QImage>
#include <QTest>
#include <optional>
#include <vector>

#include "app/style/Appearance.h"
#include "app/TestRegistry.h"
#include "app/components/SegmentedBar.h"
#include "app/components/SegmentedBarLayout.h"
#include "app/tray/PanelLook.h"
#include "screens/overview/DashboardLook.h"

using namespace spanwell;

// Registers the vectors as metatypes so QTest can carry them in data-driven columns.
Q_DECLARE_METATYPE(std::vector<BarSegment>)
Q_DECLARE_METATYPE(std::vector<BarFill>)

namespace {

BarSegment colored(int64_t size, NamedColor color) { return {size, color}; }
BarSegment plain(int64_t size) { return {size, std::nullopt}; }
BarSegment quiet(int64_t size) { return {size, std::nullopt, true}; }

}  // namespace

class SegmentedBarTest : public QObject {
    Q_OBJECT
private slots:
    void onlyColouredSegmentsArePainted_data() {
        QTest::addColumn<std::vector<BarSegment>>("segments");
        QTest::addColumn<double>("width");
        QTest::addColumn<std::vector<BarFill>>("fills");
        // Sizes 1, 1 and 2 make a total of 4, so on a width of 100 each unit is 25: blue starts at
        // 0 and teal at 25, both 25 wide, and the plain half is not listed.
        QTest::newRow("categories, then the rest in the track")
            << std::vector<BarSegment>{colored(1, NamedColor::blue), colored(1, NamedColor::teal), plain(2)} << 100.0
            << std::vector<BarFill>{{{0, 25}, NamedColor::blue}, {{25, 25}, NamedColor::teal}};
        // The quiet segment of size 3 becomes a fill 75 wide with no colour, starting where blue
        // ends.
        QTest::newRow("a quiet segment is laid over the track")
            << std::vector<BarSegment>{colored(1, NamedColor::blue), quiet(3)} << 100.0
            << std::vector<BarFill>{{{0, 25}, NamedColor::blue}, {{25, 75}, std::nullopt}};
        // Sizes 1, 2 and 1 over a width of 40 make 10 per unit, so teal starts at 30, after the 20
        // the plain segment holds.
        QTest::newRow("an uncoloured segment between keeps its place")
            << std::vector<BarSegment>{colored(1, NamedColor::blue), plain(2), colored(1, NamedColor::teal)} << 40.0
            << std::vector<BarFill>{{{0, 10}, NamedColor::blue}, {{30, 10}, NamedColor::teal}};
        QTest::newRow("an empty category is not painted")
            << std::vector<BarSegment>{colored(0, NamedColor::blue), colored(3, NamedColor::teal)} << 30.0
            << std::vector<BarFill>{{{0, 30}, NamedColor::teal}};
        // With a total of zero there is no share to paint, so the list is empty.
        QTest::newRow("nothing counted: the track alone")
            << std::vector<BarSegment>{colored(0, NamedColor::blue), plain(0)} << 30.0 << std::vector<BarFill>{};
        QTest::newRow("no width") << std::vector<BarSegment>{colored(5, NamedColor::blue)} << 0.0
                                  << std::vector<BarFill>{};
    }
    void onlyColouredSegmentsArePainted() {
        QFETCH(std::vector<BarSegment>, segments);
        QFETCH(double, width);
        QFETCH(std::vector<BarFill>, fills);
        QVERIFY(barFills(segments, width) == fills);
    }

    // The dashboard and the tray hand the same kind of segments to the bar.
    void bothBarsGiveTheirSegmentsInOrder() {
        const std::vector<CategorySegment> categories{{"Apps", 300, NamedColor::blue}, {"Free", 700, std::nullopt}};
        // A category segment without a colour becomes quiet, while a space segment without a
        // colour becomes plain.
        QVERIFY(barSegments(categories) == (std::vector<BarSegment>{colored(300, NamedColor::blue), quiet(700)}));
        const std::vector<SpaceSegment> space{{"Size", 300, CategoryColor::indigo}, {"Rest", 700, std::nullopt}};
        // Space segments carry a CategoryColor, which color() maps to the NamedColor the bar uses.
        QVERIFY(barSegments(space) ==
                (std::vector<BarSegment>{colored(300, color(CategoryColor::indigo)), plain(700)}));
    }

    // The widget paints what the layout says: the coloured share in its
    // colour, the quiet share a shade deeper than the bare track.
    void theWidgetPaintsTheFills() {
        SegmentedBar bar(8);
        bar.resize(120, 8);
        // Three equal segments across 120 pixels make thirds of 40 each, so x = 20, 60 and 100 sit
        // in the middle of the red, quiet and plain segments.
        bar.setSegments({colored(1, NamedColor::red), quiet(1), plain(1)});
        QImage image(bar.size(), QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::white);
        bar.render(&image);
        const QColor red = namedColor(NamedColor::red, schemeOf(bar));
        QCOMPARE(image.pixelColor(20, 4).rgb(), red.rgb());
        const QColor quietShade = image.pixelColor(60, 4);
        const QColor track = image.pixelColor(100, 4);
        // The track is painted under the plain segment as well, so its pixel differs from the
        // white the image was filled with.
        QVERIFY(track.rgb() != QColor(Qt::white).rgb());
        QVERIFY(quietShade.lightness() < track.lightness());
    }
};

SPANWELL_UI_TEST(SegmentedBarTest)
#include "SegmentedBarTest.moc"
