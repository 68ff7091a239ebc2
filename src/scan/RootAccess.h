#pragma once

#include <string>
#include <vector>

namespace spanwell {

// Whether each of `roots` can be listed by the scan's reader; roots that do
// not exist are left out, as a scan leaves them out. Reads the disk.
bool everyScanRootReadable(const std::vector<std::string>& roots);

}  // namespace spanwell
