#pragma once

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

// Removes every entry equal to `path` as stored (before "~" expansion) and
// writes the list back, also when nothing matched.
void removeExcludedPath(Settings& settings, const std::string& path);

}  // namespace spanwell
