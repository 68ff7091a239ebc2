#pragma once

#include <optional>
#include <string_view>

namespace spanwell {

// Enumerations that are stored or shown carry a text value. Each one
// specialises EnumCases with its cases in declaration order and provides
// `std::string_view rawValue(E)` next to it.
template <class E>
struct EnumCases;

template <class E>
constexpr const auto& allCases() {
    return EnumCases<E>::values;
}

// The case whose text value is `text`, or nothing when no case has it.
template <class E>
std::optional<E> fromRawValue(std::string_view text) {
    for (E value : EnumCases<E>::values)
        if (rawValue(value) == text) return value;
    return std::nullopt;
}

}  // namespace spanwell
