#pragma once

#include <cstdint>
#include <string>
#include <unordered_set>
#include <vector>

#include "model/ScanRecords.h"
#include "platform/Layout.h"
#include "scan/ScanResult.h"

namespace spanwell {

// A catalogue row becomes an item only above this many bytes.
inline constexpr int64_t catalogueItemMinimumBytes = 1'000'000;

// Measures every catalogue row and returns the rows holding more than
// catalogueItemMinimumBytes, largest first (equal sizes in table order).
// A location's size comes from the size index when the walk kept it, else
// from measureDirectory without the locations earlier items claimed and the
// `excluded` folders. A location inside an excluded folder that the walk
// meets yields nothing. A row that becomes an item claims its locations, so
// a later row naming the same folder skips it; a row that stays below the
// minimum claims nothing.
std::vector<TempItem> measureTemporaryItems(const SizeIndex& sizeIndex, const Layout& layout,
                                            const std::unordered_set<std::string>& excluded);

// Allocated bytes of everything below the folder `path`, at any depth,
// leaving out the entries whose paths are in `excluded`. Never follows a
// symbolic link (a link passed as `path` measures 0) and never enters another
// file system or mount below the folder, as the walk does. An unreadable
// folder measures 0.
int64_t measureDirectory(const std::string& path, const std::unordered_set<std::string>& excluded = {});

// Every path of the cleanable-locations catalogue (home folder expanded), so
// the walk keeps their sizes; no existence check.
std::unordered_set<std::string> catalogueLocations(const Layout& layout);

}  // namespace spanwell
