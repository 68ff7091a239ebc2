#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "model/ScanRecords.h"

namespace spanwell {

// The values of the temporary files screen, from the store's values.

// An item's share of the bar: its bytes over the largest item of the whole
// scan (`all`), so that a search leaves the bars as they are. Bytes are
// measured, not scaled.
double tempBarFraction(const TempItem& item, const std::vector<TempItem>& all);

// A byte figure of this screen: scaled by the store's sizeScale, rounded.
std::string scaledByteText(int64_t bytes, double sizeScale);

// Where an item lies: its first location (home folder as "~"), or "—".
std::string tempPlaceText(const TempItem& item);

// Cleaning costs nothing: the stored cost is exactly "Safe" (before it is translated).
bool isSafeCost(const TempItem& item);

}  // namespace spanwell
