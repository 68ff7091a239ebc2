#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace spanwell {

// The one-line summary of a list's ticks: the count in plain decimal digits
// (no grouping), " selected · ", then the formatted bytes. Assembled text,
// not a localization key.
std::string selectionSummary(size_t count, int64_t bytes);

// The action of a selection bar can be pressed once anything is ticked.
inline bool selectionActionEnabled(size_t count) { return count > 0; }

}  // namespace spanwell
