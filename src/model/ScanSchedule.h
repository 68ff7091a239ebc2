#pragma once

#include "model/RawValueEnum.h"

namespace spanwell {

// How often the scheduler rescans; the "scanSchedule" setting holds the text.
enum class ScanSchedule { daily, weekly, manual };

template <>
struct RawValues<ScanSchedule> {
    static constexpr std::array<std::pair<ScanSchedule, std::string_view>, 3> cases{{
        {ScanSchedule::daily, "Daily"},
        {ScanSchedule::weekly, "Weekly"},
        {ScanSchedule::manual, "Manual"},
    }};
};

}  // namespace spanwell
