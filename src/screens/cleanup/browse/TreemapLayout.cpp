#include "screens/cleanup/browse/TreemapLayout.h"

#include <algorithm>
#include <limits>

#include "model/Formatters.h"
#include "screens/cleanup/browse/ShownName.h"

namespace spanwell {

namespace {

// A side of a tile is never taken as shorter than this when its aspect ratio
// is weighed, so a tiny node cannot divide by zero.
constexpr double shortestSide = 0.0001;

constexpr NamedColor palette[] = {NamedColor::accent, NamedColor::indigo, NamedColor::teal,   NamedColor::purple,
                                  NamedColor::orange, NamedColor::pink,   NamedColor::green,  NamedColor::yellow,
                                  NamedColor::gray,   NamedColor::red};

// The worst aspect ratio of a row of these sums laid into a free rectangle
// of these sides, whose nodes run from `largest` down to `smallest` bytes.
// A side's ratio grows as its length moves away from the row's thickness
// either way, so the worst is that of the longest or the shortest side: the
// same value as weighing every node, without a pass over the row.
double worstRatio(int64_t largest, int64_t smallest, double rowSum, double total, double shortSide,
                  double longSide) {
    const double thickness = rowSum / total * longSide;
    double worst = 0;
    for (int64_t bytes : {largest, smallest}) {
        const double length = std::max(static_cast<double>(bytes) / rowSum * shortSide, shortestSide);
        worst = std::max({worst, thickness / length, length / thickness});
    }
    return worst;
}

}  // namespace

std::vector<TreemapTile> squarify(const std::vector<NodePtr>& nodes) {
    std::vector<const DirectoryNode*> remaining;
    remaining.reserve(nodes.size());
    for (const NodePtr& node : nodes)
        if (node && node->bytes >= 1) remaining.push_back(node.get());
    std::stable_sort(remaining.begin(), remaining.end(),
                     [](const DirectoryNode* a, const DirectoryNode* b) { return a->bytes > b->bytes; });
    const size_t count = remaining.size();
    // The bytes from each node to the end: each row's total without summing
    // the rest again for every row.
    std::vector<double> rest(count + 1, 0.0);
    for (size_t i = count; i-- > 0;) rest[i] = rest[i + 1] + static_cast<double>(remaining[i]->bytes);

    std::vector<TreemapTile> tiles;
    UnitRect free{0, 0, 1, 1};
    size_t next = 0;
    for (int row = 0; row < treemapRowLimit && next < count; ++row) {
        const double total = rest[next];
        // A square counts as wide: its row runs down the left edge.
        const bool tall = free.height > free.width;
        const double shortSide = tall ? free.width : free.height;
        const double longSide = tall ? free.height : free.width;

        size_t end = next;
        double rowSum = 0;
        double worst = std::numeric_limits<double>::infinity();
        while (end < count) {
            const double trialSum = rowSum + static_cast<double>(remaining[end]->bytes);
            const double trialWorst =
                worstRatio(remaining[next]->bytes, remaining[end]->bytes, trialSum, total, shortSide, longSide);
            // The first node always goes in; one that leaves the worst ratio as it was goes in too.
            if (end > next && worst < trialWorst) break;
            rowSum = trialSum;
            worst = trialWorst;
            ++end;
        }

        const double thickness = rowSum / total * longSide;
        double along = tall ? free.x : free.y;
        for (size_t i = next; i < end; ++i) {
            const DirectoryNode& node = *remaining[i];
            const double share = static_cast<double>(node.bytes) / rowSum;
            UnitRect rect = tall ? UnitRect{along, free.y, free.width * share, thickness}
                                 : UnitRect{free.x, along, thickness, free.height * share};
            along += tall ? rect.width : rect.height;
            tiles.push_back({std::string(node.id), std::string(node.name), node.bytes, rect});
        }
        if (tall) free = {free.x, free.y + thickness, free.width, free.height - thickness};
        else free = {free.x + thickness, free.y, free.width - thickness, free.height};
        next = end;
    }
    return tiles;
}

TreemapLabels treemapLabels(double width, double height) {
    const bool name = width > 46 && height > 20;
    return {name, name && width > 72 && height > 38};
}

NamedColor treemapColor(size_t index) { return palette[index % std::size(palette)]; }

std::string treemapHelp(const TreemapTile& tile) {
    return shownName(tile.name) + " \u2014 " + formatBytes(tile.bytes);
}

}  // namespace spanwell
