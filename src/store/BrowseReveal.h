#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace spanwell {

// The path the file manager is asked to show for the browse item `id`:
// nothing for the joined root of several volumes (its id "" is no path); for
// an entry that folds a folder's small items together (its id holds U+200B,
// and no such path exists), the folder that holds them; else the id itself.
// Every road that reveals a browse item goes through here.
std::optional<std::string> revealedPath(std::string_view id);

}  // namespace spanwell
