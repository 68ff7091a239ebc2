#pragma once

#include <cstdint>
#include <string_view>

namespace spanwell {

// The colours the model speaks of. The engine has no toolkit, so the UI maps
// each name to its palette (accent = the highlight colour, secondary = the
// muted foreground colour).
enum class NamedColor : uint8_t {
    accent,
    secondary,
    indigo,
    blue,
    purple,
    teal,
    orange,
    gray,
    pink,
    yellow,
    green,
    red,
};

// A colour for a name from accent, indigo, teal, purple, orange, pink: stable
// for the whole run, but the hash is seeded per process so it may change
// between runs.
NamedColor paletteColor(std::string_view name);

}  // namespace spanwell
