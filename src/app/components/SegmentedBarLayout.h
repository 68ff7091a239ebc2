#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "model/NamedColor.h"

namespace spanwell {

// One part of a segmented bar: its size and its fill. Without a colour the
// part shows the bar's track (the quietest fill of the text colour), or, when
// `quiet`, that fill laid once more over the track, a shade deeper.
struct BarSegment {
    int64_t size = 0;
    std::optional<NamedColor> color;
    bool quiet = false;
    friend bool operator==(const BarSegment&, const BarSegment&) = default;
};

// Where a segment stands along the bar.
struct BarSpan {
    double start = 0;
    double length = 0;
    friend bool operator==(const BarSpan&, const BarSpan&) = default;
};

// Where each segment stands along a bar `width` long, in order: shares of the
// sum of the sizes (a negative size counts as none). Never past the bar, never
// negative; all empty when nothing is counted.
std::vector<BarSpan> barSpans(const std::vector<BarSegment>& segments, double width);

// What is painted over the track: the coloured and quiet segments with their
// spans (no colour: the quiet fill).
struct BarFill {
    BarSpan span;
    std::optional<NamedColor> color;
    friend bool operator==(const BarFill&, const BarFill&) = default;
};
std::vector<BarFill> barFills(const std::vector<BarSegment>& segments, double width);

}  // namespace spanwell
