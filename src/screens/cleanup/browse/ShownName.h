#pragma once

#include <string>
#include <string_view>

namespace spanwell {

// A file name or path as one line of display text: invalid UTF-8 shown as
// U+FFFD, and control characters (a newline in a name among them) as spaces,
// so that a name never breaks a row, a label or a crumb into lines.
std::string shownName(std::string_view raw);

}  // namespace spanwell
