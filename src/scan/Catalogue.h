#pragma once

#include <string>
#include <unordered_set>

#include "platform/Layout.h"

namespace spanwell {

// Every path of the cleanable-locations catalogue (home folder expanded), so
// the walk keeps their sizes; no existence check.
std::unordered_set<std::string> catalogueLocations(const Layout& layout);

}  // namespace spanwell
