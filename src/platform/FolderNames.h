#pragma once

#include <string>
#include <vector>

namespace spanwell {

// The names of the direct entries of `folder` in the order the system lists
// them, without hidden ones (a leading "."). Entries are not looked at, so
// links among them are listed as they are; a link at `folder` itself is not
// followed. Empty when the folder cannot be listed.
std::vector<std::string> visibleEntryNames(const std::string& folder);

}  // namespace spanwell
