#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string>

namespace spanwell {

// A random (version 4) UUID, for the ids of plan lines, sidebar sections and
// timeline events.
struct UUID {
    std::array<uint8_t, 16> bytes{};

    static UUID random();
    // Upper-case hexadecimal in 8-4-4-4-12 groups.
    std::string text() const;

    friend bool operator==(const UUID&, const UUID&) = default;
};

}  // namespace spanwell

template <>
struct std::hash<spanwell::UUID> {
    std::size_t operator()(const spanwell::UUID& u) const noexcept {
        std::size_t h = 0;
        for (uint8_t b : u.bytes) h = h * 131 + b;
        return h;
    }
};
