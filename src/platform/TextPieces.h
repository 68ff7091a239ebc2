#pragma once

#include <string_view>
#include <vector>

namespace spanwell {

// The pieces of `text` between `separator` characters, empty pieces left out.
std::vector<std::string_view> splitDroppingEmpty(std::string_view text, char separator);

// `text` without the characters of `blanks` at either end.
std::string_view trimmedText(std::string_view text, std::string_view blanks = " \t");

}  // namespace spanwell
