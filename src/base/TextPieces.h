#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace spanwell {

// The pieces of `text` between `separator` characters, empty pieces left out.
std::vector<std::string_view> splitDroppingEmpty(std::string_view text, char separator);

// `text` without the characters of `blanks` at either end.
std::string_view trimmedText(std::string_view text, std::string_view blanks = " \t");

// Case rules for names that are ASCII by convention (extensions, tags, ids);
// other bytes, UTF-8 included, compare and stay as they are.
inline char asciiLowercase(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }
std::string asciiLowercased(std::string_view text);
bool equalsIgnoringAsciiCase(std::string_view a, std::string_view b);
bool endsWithIgnoringAsciiCase(std::string_view text, std::string_view suffix);

}  // namespace spanwell
