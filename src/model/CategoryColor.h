#pragma once

#include <array>
#include <cstdint>
#include <string_view>

#include "model/NamedColor.h"
#include "model/RawValue.h"

namespace spanwell {

// The colour a storage category is drawn in; its text value is the case name.
enum class CategoryColor : uint8_t { indigo, blue, purple, teal, orange, gray, pink, yellow, green, red };

template <>
struct EnumCases<CategoryColor> {
    static constexpr std::array values = {CategoryColor::indigo, CategoryColor::blue,   CategoryColor::purple,
                                          CategoryColor::teal,   CategoryColor::orange, CategoryColor::gray,
                                          CategoryColor::pink,   CategoryColor::yellow, CategoryColor::green,
                                          CategoryColor::red};
};

std::string_view rawValue(CategoryColor color);
// Blue draws in the accent colour and gray in the secondary colour; the others
// in the colour of the same name.
NamedColor color(CategoryColor color);

}  // namespace spanwell
