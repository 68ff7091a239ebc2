/*
 * Tests squarify, which lays nodes out as tiles in the unit square, along with treemapColor,
 * treemapLabels, treemapHelp and TreemapView's hit testing and painting. Helpers build
 * DirectoryNode lists named n0, n1 and so on by input index. Other helpers compare rectangles
 * within 1e-12, count rows from how tiles adjoin, and measure overlaps. The cases cover
 * hand-worked layouts, ordering of equal sizes, seeded random lists checked for area, bounds and
 * overlap, a cap on rows, extreme sizes, label thresholds and clicks.
 */
#include <QMouseEvent>
#include <QTest>
#include <algorithm>
#include <cmath>
#include <limits>
#include <random>

#include "app/style/Appearance.h"
#include "app/TableRow.h"
#include "app/TestRegistry.h"
#include "model/Formatters.h"
#include "screens/cleanup/browse/TreemapLayout.h"
#include "screens/cleanup/browse/TreemapView.h"

using namespace spanwell;
using spanwell::testing::TableRow;

namespace {

constexpr double tolerance = 1e-12;

// Each node's id is "/t/" plus its name, which is what the tile id and click tests compare
// against.
NodePtr sized(std::string id, int64_t bytes) {
    auto node = std::make_shared<DirectoryNode>();
    node->name = id;
    node->id = "/t/" + id;
    node->bytes = bytes;
    return node;
}

std::vector<NodePtr> ofSizes(const std::vector<int64_t>& sizes) {
    std::vector<NodePtr> nodes;
    // The index-based names let the tie checks recover the input position with stoul(substr(1)).
    for (size_t i = 0; i < sizes.size(); ++i) nodes.push_back(sized("n" + std::to_string(i), sizes[i]));
    return nodes;
}

bool near(const UnitRect& a, const UnitRect& b) {
    return std::abs(a.x - b.x) < tolerance && std::abs(a.y - b.y) < tolerance &&
           std::abs(a.width - b.width) < tolerance && std::abs(a.height - b.height) < tolerance;
}

QString text(const UnitRect& r) { return QStringLiteral("(%1, %2, %3, %4)").arg(r.x).arg(r.y).arg(r.width).arg(r.height); }

// Tiles of one row share their thickness edge and follow each other along it.
int rowCount(const std::vector<TreemapTile>& tiles) {
    // An empty list has no rows; otherwise the first tile opens one. Edges are compared exactly,
    // so the count relies on adjacent tiles sharing identical coordinates.
    int rows = tiles.empty() ? 0 : 1;
    for (size_t i = 1; i < tiles.size(); ++i) {
        const UnitRect& a = tiles[i - 1].rect;
        const UnitRect& b = tiles[i].rect;
        const bool downTheEdge = a.x == b.x && a.width == b.width && b.y == a.y + a.height;
        const bool alongTheTop = a.y == b.y && a.height == b.height && b.x == a.x + a.width;
        if (!downTheEdge && !alongTheTop) ++rows;
    }
    return rows;
}

double overlap(const UnitRect& a, const UnitRect& b) {
    // Width and height of the intersection: if either is not positive, the rectangles only touch
    // or are apart, giving 0. For (0,0,0.5,0.5) and (0.25,0.25,0.5,0.5) this gives
    // 0.25×0.25=0.0625.
    const double w = std::min(a.x + a.width, b.x + b.width) - std::max(a.x, b.x);
    const double h = std::min(a.y + a.height, b.y + b.height) - std::max(a.y, b.y);
    return w > 0 && h > 0 ? w * h : 0;
}

void click(QWidget& widget, QPointF at) {
    // The press has the left button held. The release reports no buttons held, as Qt does after a
    // release.
    QMouseEvent press(QEvent::MouseButtonPress, at, widget.mapToGlobal(at), Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    QMouseEvent release(QEvent::MouseButtonRelease, at, widget.mapToGlobal(at), Qt::LeftButton, Qt::NoButton,
                        Qt::NoModifier);
    QCoreApplication::sendEvent(&widget, &press);
    QCoreApplication::sendEvent(&widget, &release);
}

}  // namespace

class TreemapTest : public QObject {
    Q_OBJECT
private slots:
    void handCheckedLayouts() {
        // The total is 24. The 4 tile's area of 4/24 over width 0.5 gives height 1/3, and the 3
        // tile gives 0.25. The 2+2 column has area 1/6 over the remaining height 5/12, so its
        // width is 0.4.
        const double third = 1.0 / 3;
        // Worked by hand: rows of 6+6 (left half), 4, 3 (right half, top
        // down), then 2+2 beside 1 in the bottom right corner.
        const std::vector<UnitRect> sixSixFour = {{0, 0, 0.5, 0.5},         {0, 0.5, 0.5, 0.5},
                                                  {0.5, 0, 0.5, third},      {0.5, third, 0.5, 0.25},
                                                  {0.5, 7.0 / 12, 0.4, 5.0 / 24}, {0.5, 19.0 / 24, 0.4, 5.0 / 24},
                                                  {0.9, 7.0 / 12, 0.1, 5.0 / 12}};
        const struct {
            const char* name;
            std::vector<int64_t> sizes;
            std::vector<UnitRect> rects;  // in placement order
        } cases[] = {
            {"nothing", {}, {}},
            {"only empty nodes", {0, 0, 0}, {}},
            {"one node", {5}, {{0, 0, 1, 1}}},
            {"two equal", {7, 7}, {{0, 0, 1, 0.5}, {0, 0.5, 1, 0.5}}},
            {"four equal",
             {3, 3, 3, 3},
             {{0, 0, 0.5, 0.5}, {0, 0.5, 0.5, 0.5}, {0.5, 0, 0.5, 0.5}, {0.5, 0.5, 0.5, 0.5}}},
            {"6 6 4 3 2 2 1",
             {6, 6, 4, 3, 2, 2, 1},
             sixSixFour},
            {"the same in another input order, with empty nodes among them",
             {1, 0, 2, 6, 3, 2, 0, 6, 4},
             sixSixFour},
        };
        for (const auto& c : cases) {
            const TableRow tableRow(c, cases);
            const std::vector<TreemapTile> tiles = squarify(ofSizes(c.sizes));
            QVERIFY2(tiles.size() == c.rects.size(), c.name);
            for (size_t i = 0; i < tiles.size(); ++i)
                QVERIFY2(near(tiles[i].rect, c.rects[i]),
                         qPrintable(QStringLiteral("%1, tile %2: %3").arg(c.name).arg(i).arg(text(tiles[i].rect))));
        }
    }

    void equalSizesKeepTheirInputOrderInLayoutAndPalette() {
        const std::vector<TreemapTile> tiles = squarify(ofSizes({4, 9, 4, 9, 4}));
        std::vector<std::string> names;
        for (const TreemapTile& tile : tiles) {
            const TableRow tableRow(tile, tiles);
            names.push_back(tile.name);
        }
        // The two 9s come first in input order (n1, n3), then the three 4s in input order (n0, n2,
        // n4).
        QCOMPARE(names, (std::vector<std::string>{"n1", "n3", "n0", "n2", "n4"}));
        QCOMPARE(tiles[0].id, std::string("/t/n1"));
        QCOMPARE(tiles[0].bytes, int64_t(9));
        // Largest first: the first tile takes the accent colour, and the
        // colours come round again after ten.
        QCOMPARE(treemapColor(0), NamedColor::accent);
        QCOMPARE(treemapColor(9), NamedColor::red);
        // The colour index wraps every ten, so 10 gives the same colour as 0 and 13 the same as 3.
        QCOMPARE(treemapColor(10), NamedColor::accent);
        QCOMPARE(treemapColor(13), NamedColor::purple);
    }

    void seededRandomLayoutsKeepTheirInvariants() {
        // A fixed seed makes the 60 generated lists the same on every run.
        std::mt19937_64 random(20261214);
        for (int round = 0; round < 60; ++round) {
            const size_t count = 1 + random() % 120;
            std::vector<int64_t> sizes;
            for (size_t i = 0; i < count; ++i) {
                // Ties, empty nodes and sizes far apart, all in one list.
                switch (random() % 4) {
                case 0: sizes.push_back(0); break;
                case 1: sizes.push_back(int64_t(1) + int64_t(random() % 4)); break;
                case 2: sizes.push_back(int64_t(random() % 1'000'000)); break;
                default: sizes.push_back(int64_t(random() % 1'000'000'000'000)); break;
                }
            }
            const std::vector<NodePtr> nodes = ofSizes(sizes);
            const std::vector<TreemapTile> tiles = squarify(nodes);
            double total = 0;
            size_t nonEmpty = 0;
            for (int64_t size : sizes)
                if (size >= 1) total += double(size), ++nonEmpty;
            QCOMPARE(tiles.size(), nonEmpty);
            double covered = 0;
            for (size_t i = 0; i < tiles.size(); ++i) {
                const TreemapTile& tile = tiles[i];
                const UnitRect& r = tile.rect;
                QVERIFY(tile.bytes >= 1);
                QVERIFY(r.x >= -tolerance && r.y >= -tolerance);
                QVERIFY(r.x + r.width <= 1 + 1e-9 && r.y + r.height <= 1 + 1e-9);
                // Each tile's area must equal its share of the total bytes.
                QVERIFY(std::abs(r.width * r.height - double(tile.bytes) / total) < 1e-9);
                covered += r.width * r.height;
                if (i > 0) {
                    // Largest first; equal sizes in input order ("n<index>").
                    const TreemapTile& before = tiles[i - 1];
                    QVERIFY(before.bytes >= tile.bytes);
                    if (before.bytes == tile.bytes)
                        QVERIFY(std::stoul(before.name.substr(1)) < std::stoul(tile.name.substr(1)));
                }
                // Every earlier tile is checked against this one, so no two tiles may share area.
                for (size_t j = 0; j < i; ++j) QVERIFY(overlap(tiles[j].rect, r) < 1e-12);
            }
            if (!tiles.empty()) QVERIFY(std::abs(covered - 1) < 1e-9);
        }
    }

    void layoutStopsAfterTwoHundredRows() {
        // Equal nodes fill rows of about the square root of their number:
        // 50,000 need more than 200 rows.
        const std::vector<TreemapTile> tiles = squarify(ofSizes(std::vector<int64_t>(50'000, 10)));
        QCOMPARE(rowCount(tiles), treemapRowLimit);
        QVERIFY(tiles.size() < 50'000);
        double covered = 0;
        for (const TreemapTile& tile : tiles) {
            const TableRow tableRow(tile, tiles);
            // Tiles that are placed keep their true share of 1/50,000 rather than being stretched
            // to fill the square.
            QVERIFY(std::abs(tile.rect.width * tile.rect.height - 1.0 / 50'000) < 1e-12);
            covered += tile.rect.width * tile.rect.height;
        }
        // The rest of the square stays empty.
        QVERIFY(covered < 1 - 1e-6);
        // Below the cap, every node is placed.
        QVERIFY(rowCount(squarify(ofSizes(std::vector<int64_t>(1'000, 10)))) < treemapRowLimit);
        // 1'000 equal nodes need about 32 rows, well under the cap, so all of them are placed.
        QCOMPARE(squarify(ofSizes(std::vector<int64_t>(1'000, 10))).size(), size_t(1'000));
    }

    void extremeSizesStayInsideTheSquare() {
        // The two int64 maximums add up to more than int64 can hold. The checks require every tile
        // to stay finite and inside the square anyway.
        const int64_t huge = std::numeric_limits<int64_t>::max();
        const std::vector<TreemapTile> tiles = squarify(ofSizes({1, huge, 1, 2, huge}));
        QCOMPARE(tiles.size(), size_t(5));
        for (const TreemapTile& tile : tiles) {
            const TableRow tableRow(tile, tiles);
            const UnitRect& r = tile.rect;
            QVERIFY(std::isfinite(r.x) && std::isfinite(r.y) && std::isfinite(r.width) && std::isfinite(r.height));
            QVERIFY(r.x >= 0 && r.y >= 0 && r.x + r.width <= 1 + 1e-9 && r.y + r.height <= 1 + 1e-9);
        }
        // The first tile is one of the two equal huge nodes, so it takes half the square in either
        // orientation.
        QVERIFY(near(tiles[0].rect, {0, 0, 0.5, 1}) || near(tiles[0].rect, {0, 0, 1, 0.5}));
    }

    void labelsAppearStrictlyAboveTheirSizes() {
        const struct {
            double width, height;
            TreemapLabels labels;
        } cases[] = {
            {46, 21, {false, false}}, {47, 20, {false, false}}, {47, 21, {true, false}},
            {72, 39, {true, false}},  {73, 38, {true, false}},  {73, 39, {true, true}},
            {46.01, 20.01, {true, false}}, {500, 500, {true, true}}, {0, 0, {false, false}},
        };
        for (const auto& c : cases) {
            const TableRow tableRow(c, cases);
            QVERIFY2(treemapLabels(c.width, c.height) == c.labels,
                     qPrintable(QStringLiteral("%1 x %2").arg(c.width).arg(c.height)));
        }
    }

    void aClickSelectsExactlyTheTileUnderIt() {
        std::vector<std::string> selected;
        TreemapView view([&selected](const std::string& id) { selected.push_back(id); });
        view.resize(300, 180);
        view.setNodes(ofSizes({6, 6, 4, 3, 2, 2, 1}));
        QCOMPARE(view.tiles().size(), size_t(7));
        for (const TreemapTile& tile : view.tiles()) {
            selected.clear();
            // The centre of each tile's widget rectangle must select that tile's id and nothing
            // else.
            click(view, view.tileRect(tile).center());
            QCOMPARE(selected, std::vector<std::string>{tile.id});
        }
        // On the edge two tiles share, one of them: never both.
        selected.clear();
        // (150, 90) is the centre of the 300×180 view. The click must select exactly one id there.
        click(view, QPointF(150, 90));
        QCOMPARE(selected.size(), size_t(1));
        // Outside the widget, or with the right button, nothing.
        selected.clear();
        // x=400 lies past the 300-pixel width. The right-button click must not select either.
        click(view, QPointF(400, 90));
        QTest::mouseClick(&view, Qt::RightButton, {}, QPoint(10, 10));
        QVERIFY(selected.empty());

        // With no tiles a click selects nothing.
        view.setNodes(ofSizes({0, 0}));
        QVERIFY(view.tiles().empty());
        click(view, QPointF(20, 20));
        QVERIFY(selected.empty());
        QCOMPARE(view.accessibleName(), QStringLiteral("Treemap of child folders by size"));
    }

    void theTooltipNamesTheTileAndItsSize() {
        TreemapTile tile{"/t/a\nb", "a\nb", 1'500'000, {0, 0, 1, 1}};
        // A newline in the name becomes a space, and the byte 0xFF, which is not valid UTF-8,
        // becomes U+FFFD.
        QCOMPARE(treemapHelp(tile), "a b \u2014 " + formatBytes(1'500'000));
        TreemapTile broken{"/t/x", "x\xff", 0, {0, 0, 1, 1}};
        QCOMPARE(treemapHelp(broken), "x\uFFFD \u2014 " + formatBytes(0));
    }

    void aThousandChildrenPaint() {
        TreemapView view([](const std::string&) {});
        std::vector<int64_t> sizes;
        // Sizes 1'000'000+i·977 are all distinct, and 1'000 nodes stay under the row cap, so every
        // one gets a tile.
        for (int i = 0; i < 1'000; ++i) sizes.push_back(1'000'000 + i * 977);
        view.setNodes(ofSizes(sizes));
        QCOMPARE(view.tiles().size(), size_t(1'000));
        view.resize(300, 180);
        QImage image(view.size(), QImage::Format_ARGB32);
        image.fill(Qt::transparent);
        // The view is rendered into a transparent image so a pixel from the largest tile can be
        // read back.
        view.render(&image);
        // The largest tile, top left, is painted in the accent colour.
        QCOMPARE(image.pixelColor(view.tileRect(view.tiles()[0]).center().toPoint()),
                 namedColor(NamedColor::accent, schemeOf(view)));
    }
};

SPANWELL_UI_TEST(TreemapTest)
#include "TreemapTest.moc"
