#pragma once

#include <array>
#include <concepts>
#include <cstddef>
#include <optional>
#include <string_view>
#include <utility>

namespace spanwell {

// Enumerations that are stored or shown carry a text value. Specialise
// RawValues<E> with `cases`, every case with its text in declaration order,
// to get rawValue, fromRawValue and allCases.
template <typename E>
struct RawValues;

template <typename E>
concept RawValueEnum = requires {
    { RawValues<E>::cases.size() } -> std::convertible_to<std::size_t>;
};

template <RawValueEnum E>
constexpr std::string_view rawValue(E value) {
    for (const auto& [c, text] : RawValues<E>::cases)
        if (c == value) return text;
    return {};
}

// Nothing when `text` names no case; the comparison is exact.
template <RawValueEnum E>
constexpr std::optional<E> fromRawValue(std::string_view text) {
    for (const auto& [c, caseText] : RawValues<E>::cases)
        if (caseText == text) return c;
    return std::nullopt;
}

template <RawValueEnum E>
constexpr auto allCases() {
    std::array<E, RawValues<E>::cases.size()> cases{};
    for (std::size_t i = 0; i < cases.size(); ++i) cases[i] = RawValues<E>::cases[i].first;
    return cases;
}

}  // namespace spanwell
