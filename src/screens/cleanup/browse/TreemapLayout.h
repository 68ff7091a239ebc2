#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "model/DirectoryNode.h"
#include "model/NamedColor.h"

namespace spanwell {

// A rectangle of the unit square, y growing downwards.
struct UnitRect {
    double x = 0;
    double y = 0;
    double width = 0;
    double height = 0;
    friend bool operator==(const UnitRect&, const UnitRect&) = default;
};

// One laid-out node of a treemap, in the unit square.
struct TreemapTile {
    std::string id;
    std::string name;
    int64_t bytes = 0;
    UnitRect rect;
};

// Rows a layout places at most; nodes left after the last get no tile.
inline constexpr int treemapRowLimit = 200;

// The squarified layout of `nodes` (in any order) in the unit square, by their
// raw bytes: largest first (equal sizes in input order), nodes under one byte
// left out. Each row runs along the shorter side of the space still free and
// grows while that does not make its worst aspect ratio worse. The tiles come
// in placement order. Pure arithmetic in doubles, without rounding.
std::vector<TreemapTile> squarify(const std::vector<NodePtr>& nodes);

// Which labels a tile of `width` × `height` points shows: the name above 46 ×
// 20, the size as well above 72 × 38 (both strictly).
struct TreemapLabels {
    bool name = false;
    bool size = false;
    friend bool operator==(const TreemapLabels&, const TreemapLabels&) = default;
};
TreemapLabels treemapLabels(double width, double height);

// The colour of the tile at `index` of a layout: ten colours in turn, the
// largest tile in the accent colour.
NamedColor treemapColor(size_t index);

// The tooltip of a tile: "name — size".
std::string treemapHelp(const TreemapTile& tile);

}  // namespace spanwell
