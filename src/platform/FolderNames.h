#pragma once

#include <string>
#include <vector>

namespace spanwell {

// Appends the names of the direct entries of the open folder `fd`, but "."
// and "..", in the order the system lists them; `fd` stays open and is read
// from its current position. False when the folder could not be read to the
// end (what was read is kept).
bool readEntryNames(int fd, std::vector<std::string>& names);

// The names of the direct entries of `folder` in the order the system lists
// them, without hidden ones (a leading "."). Entries are not looked at, so
// links among them are listed as they are; a link at `folder` itself is not
// followed. Empty when the folder cannot be listed.
std::vector<std::string> visibleEntryNames(const std::string& folder);

// The same for the open folder `fd`, read from its current position.
std::vector<std::string> visibleEntryNames(int fd);

}  // namespace spanwell
