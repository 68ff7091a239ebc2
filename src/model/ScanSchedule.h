#pragma once

#include <optional>

#include "model/RawValueEnum.h"

namespace spanwell {

// How often the scheduler rescans; the schedule setting holds the text.
enum class ScanSchedule { daily, weekly, manual };

template <>
struct RawValues<ScanSchedule> {
    static constexpr std::array<std::pair<ScanSchedule, std::string_view>, 3> cases{{
        {ScanSchedule::daily, "Daily"},
        {ScanSchedule::weekly, "Weekly"},
        {ScanSchedule::manual, "Manual"},
    }};
};

// Seconds between two scheduled full scans; nothing for manual, which never
// scans by itself.
constexpr std::optional<double> scheduleInterval(ScanSchedule schedule) {
    switch (schedule) {
        case ScanSchedule::daily: return 86'400;
        case ScanSchedule::weekly: return 604'800;
        case ScanSchedule::manual: return std::nullopt;
    }
    return std::nullopt;
}

}  // namespace spanwell
