#pragma once

#include <string>

namespace spanwell {

// Keeps a file that does not decode for the user to inspect, before anything
// is written in its place: renames NAME to "NAME.corrupt", or to
// "NAME.2.corrupt", "NAME.3.corrupt", … when that is taken, so that an earlier
// one is never overwritten. False when it could not be moved (errno says why).
bool keepDamagedFileAside(const std::string& path);

}  // namespace spanwell
