/*
 * Maps a browse item's id to the path to reveal, or none when empty.
 */
#include "store/BrowseReveal.h"

#include "model/DirectoryNode.h"

namespace spanwell {

std::optional<std::string> revealedPath(std::string_view id) {
    if (id.empty()) return std::nullopt;
    return std::string(foldHolder(id));
}

}  // namespace spanwell
