/*
 * Small helpers for the temporary files screen: the bar share, scaled size texts, the place line
 * and the safe-cost test.
 */
#include "screens/cleanup/temporary/TemporaryFilesLook.h"

#include <algorithm>

#include "app/ShownSizes.h"
#include "model/Formatters.h"

namespace spanwell {

double tempBarFraction(const TempItem& item, const std::vector<TempItem>& all) {
    int64_t largest = 0;
    // For example, a 500 MB item whose largest peer is 2 GB gets 0.25, and the largest item itself
    // gets 1.
    for (const TempItem& other : all) largest = std::max(largest, other.bytes);
    // Without items, or with only empty ones, the divisor is 1.
    return static_cast<double>(item.bytes) / static_cast<double>(largest > 0 ? largest : 1);
}

std::string scaledByteText(int64_t bytes, double sizeScale) { return formatBytes(scaledBytes(bytes, sizeScale)); }

std::string tempPlaceText(const TempItem& item) {
    return item.urls.empty() ? "\u2014" : displayPath(item.urls.front());
}

bool isSafeCost(const TempItem& item) { return item.cost == "Safe"; }

}  // namespace spanwell
