#pragma once

#include <vector>

#include "ShotStates.h"

namespace spanwell::shots {

// The Browse by size screen: its table, breadcrumb, inspector and treemap.
std::vector<ShotState> browseShotStates();

}  // namespace spanwell::shots
