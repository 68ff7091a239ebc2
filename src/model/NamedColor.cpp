/*
 * Picks a palette colour for a name by hashing it together with a per-process random seed. A name
 * keeps its colour within one run but may get another in the next.
 */
#include "model/NamedColor.h"

#include <array>
#include <functional>
#include <random>

namespace spanwell {

namespace {

uint64_t processSeed() {
    // Made once, on first use, from two draws of the random device.
    static const uint64_t seed = [] {
        std::random_device device;
        return (static_cast<uint64_t>(device()) << 32) ^ device();
    }();
    return seed;
}

// splitmix64 finaliser: spreads the seeded hash over all bits before the modulo.
uint64_t mix(uint64_t x) {
    x += 0x9E3779B97F4A7C15ULL;
    x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9ULL;
    x = (x ^ (x >> 27)) * 0x94D049BB133111EBULL;
    return x ^ (x >> 31);
}

}  // namespace

NamedColor paletteColor(std::string_view name) {
    static constexpr std::array palette = {NamedColor::accent, NamedColor::indigo, NamedColor::teal,
                                           NamedColor::purple, NamedColor::orange, NamedColor::pink};
    uint64_t hash = mix(std::hash<std::string_view>{}(name) ^ processSeed());
    // The modulo picks one of the six palette entries.
    return palette[hash % palette.size()];
}

}  // namespace spanwell
