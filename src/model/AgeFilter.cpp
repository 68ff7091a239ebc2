/*
 * Turns each age filter into its whole-month threshold, or none.
 */
#include "model/AgeFilter.h"

namespace spanwell {

std::optional<int> minimumMonths(AgeFilter filter) {
    switch (filter) {
        case AgeFilter::threeMonths: return 3;
        case AgeFilter::sixMonths: return 6;
        case AgeFilter::oneYear: return 12;
        case AgeFilter::any: return std::nullopt;
    }
    // Only a value outside the four cases lands here; it means no threshold.
    return std::nullopt;
}

}  // namespace spanwell
