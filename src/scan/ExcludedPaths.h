#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/Settings.h"
#include "scan/TreeNodeBuilder.h"

namespace spanwell {

// The folders the user excluded from scans (setting::excludedPaths): "~" and "~/…"
// expanded against `home`, one trailing "/" dropped ("/" stays "/"). An absent
// setting, or one that is not a list of texts, excludes nothing.
PathSet loadExcludedPaths(const Settings& settings, const std::string& home);

// Whether a walk of `roots` leaves `path` out: it is, or lies below, an
// excluded folder that the walk meets (a root or a folder below one). An
// excluded folder above every root, such as "/", leaves nothing out, as the
// walk only ever compares the folders it meets.
bool isExcludedFromWalk(std::string_view path, const PathSet& excluded, const std::vector<std::string>& roots);

// The one road by which the exclusions are read as stored and changed: the
// settings' Exclusions tab adds and removes entries only through these.

// The entries as stored (before "~" expansion): empty when the setting is
// absent or not a list of texts.
std::vector<std::string> storedExcludedPaths(const Settings& settings);

// The stored list after adding the folders chosen in one run: each one not
// yet listed is appended and the whole list sorted by code point. Nothing
// when every chosen folder was listed already.
std::optional<std::vector<std::string>> withExcludedPathsAdded(std::vector<std::string> stored,
                                                               const std::vector<std::string>& chosen);

// Adds the `chosen` folders (withExcludedPathsAdded) and writes the list back;
// when none was new nothing is written, so the stored order stays. Whether
// the list changed.
bool addExcludedPaths(Settings& settings, const std::vector<std::string>& chosen);

// Removes every entry equal to `path` as stored (before "~" expansion) and
// writes the list back, also when nothing matched.
void removeExcludedPath(Settings& settings, const std::string& path);

}  // namespace spanwell
