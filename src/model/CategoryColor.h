#pragma once

#include <array>
#include <cstdint>
#include <string_view>

#include "model/NamedColor.h"
#include "model/RawValueEnum.h"

namespace spanwell {

// The colour a storage category is drawn in; its text value is the case name.
enum class CategoryColor : uint8_t { indigo, blue, purple, teal, orange, gray, pink, yellow, green, red };

template <>
struct RawValues<CategoryColor> {
    static constexpr std::array<std::pair<CategoryColor, std::string_view>, 10> cases{{
        {CategoryColor::indigo, "indigo"},
        {CategoryColor::blue, "blue"},
        {CategoryColor::purple, "purple"},
        {CategoryColor::teal, "teal"},
        {CategoryColor::orange, "orange"},
        {CategoryColor::gray, "gray"},
        {CategoryColor::pink, "pink"},
        {CategoryColor::yellow, "yellow"},
        {CategoryColor::green, "green"},
        {CategoryColor::red, "red"},
    }};
};

// Blue draws in the accent colour and gray in the secondary colour; the others
// in the colour of the same name.
NamedColor color(CategoryColor color);

}  // namespace spanwell
