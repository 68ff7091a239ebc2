#pragma once

#include <string>
#include <unordered_set>

#include "platform/Layout.h"

namespace spanwell {

// The per-application folders (bundles and their support places) whose sizes
// the walk keeps in the size index, so the installed-applications list can
// read them instead of measuring again.
std::unordered_set<std::string> appSupportIndexPaths(const Layout& layout);

}  // namespace spanwell
