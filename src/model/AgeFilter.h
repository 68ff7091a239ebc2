#pragma once

#include <optional>

#include "model/RawValueEnum.h"

namespace spanwell {

// The age threshold of the large-files list.
enum class AgeFilter { threeMonths, sixMonths, oneYear, any };

template <>
struct RawValues<AgeFilter> {
    static constexpr std::array<std::pair<AgeFilter, std::string_view>, 4> cases{{
        {AgeFilter::threeMonths, "3 months"},
        {AgeFilter::sixMonths, "6 months"},
        {AgeFilter::oneYear, "1 year"},
        {AgeFilter::any, "Any age"},
    }};
};

// Whole months since last access that a file must reach; nothing for `any`.
std::optional<int> minimumMonths(AgeFilter filter);

}  // namespace spanwell
