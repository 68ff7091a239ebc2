/*
 * Small text helpers: splitting, trimming, and ASCII-only case folding and comparison.
 */
#include "base/TextPieces.h"

namespace spanwell {

std::vector<std::string_view> splitDroppingEmpty(std::string_view text, char separator) {
    std::vector<std::string_view> pieces;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find(separator, start);
        if (end == std::string_view::npos) end = text.size();
        // Empty pieces are skipped: "a,,b," gives ["a","b"].
        if (end > start) pieces.push_back(text.substr(start, end - start));
        // Stepping past the separator ends the loop once end reaches the text's size.
        start = end + 1;
    }
    return pieces;
}

std::string_view trimmedText(std::string_view text, std::string_view blanks) {
    size_t first = text.find_first_not_of(blanks);
    // A text made only of blanks gives an empty view.
    if (first == std::string_view::npos) return {};
    return text.substr(first, text.find_last_not_of(blanks) - first + 1);
}

std::string asciiLowercased(std::string_view text) {
    std::string lowered(text);
    for (char& c : lowered) c = asciiLowercase(c);
    return lowered;
}

bool equalsIgnoringAsciiCase(std::string_view a, std::string_view b) {
    // Unequal lengths can never match, because folding never changes length.
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (asciiLowercase(a[i]) != asciiLowercase(b[i])) return false;
    return true;
}

bool endsWithIgnoringAsciiCase(std::string_view text, std::string_view suffix) {
    // The length check comes first, so substr never starts before the beginning of text.
    return text.size() >= suffix.size() && equalsIgnoringAsciiCase(text.substr(text.size() - suffix.size()), suffix);
}

}  // namespace spanwell
