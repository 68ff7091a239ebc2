#pragma once

#include <optional>
#include <string>

namespace spanwell {

// The path to show in the file manager for the browse screen's selection:
// the home folder when nothing is selected (or the joined root of several
// volumes, which has no path); for an entry that folds a folder's small
// items together (its id holds U+200B, and no such path exists), the folder
// that holds them; else the selected path.
std::string revealedPath(const std::optional<std::string>& browseSelection, const std::string& home);

}  // namespace spanwell
