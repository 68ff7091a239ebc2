#pragma once

#include <string>

#include "platform/Settings.h"
#include "scan/TreeNodeBuilder.h"

namespace spanwell {

// The folders the user excluded from scans ("excludedPaths"): "~" and "~/…"
// expanded against `home`, one trailing "/" dropped ("/" stays "/"). An absent
// setting, or one that is not a list of texts, excludes nothing.
PathSet loadExcludedPaths(const Settings& settings, const std::string& home);

// Removes every entry equal to `path` as stored (before "~" expansion) and
// writes the list back, also when nothing matched.
void removeExcludedPath(Settings& settings, const std::string& path);

}  // namespace spanwell
