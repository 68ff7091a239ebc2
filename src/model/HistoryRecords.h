#pragma once

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>

#include <nlohmann/json.hpp>

#include "model/UUID.h"
#include "base/Date.h"

namespace spanwell {

// One hourly record of the history file. Identity: date.
struct HistorySample {
    Date date{};
    int64_t freeBytes = 0;
    double memoryPressure = 0;  // percent
    int64_t swapBytes = 0;
    int healthScore = 0;  // 0…100
    std::optional<double> cpuUsage{};  // percent; absent when not recorded
    std::optional<int64_t> reclaimableBytes{};
};

// A history object that is missing a required key, holds a value of the wrong
// type, or a number that cannot be written as JSON.
class HistoryCodingError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Keys in field order; "cpuUsage" and "reclaimableBytes" only when present; the
// date as seconds since 2001. Throws HistoryCodingError for a value that is not
// a finite number, which JSON cannot hold.
void to_json(nlohmann::ordered_json& json, const HistorySample& sample);
// The first five keys are required; integers must be JSON integers within range;
// a missing or null optional key reads as absent. Throws HistoryCodingError.
void from_json(const nlohmann::ordered_json& json, HistorySample& sample);

// One entry of the performance report's list of changes. Identity: id (fresh
// each time the events are derived, so nothing may keep it across derivations).
struct TimelineEvent {
    enum class Severity : uint8_t { good, warning, critical, neutral };

    UUID id{};
    Date date{};
    std::string title{};
    std::string detail{};
    int delta = 0;  // change of the health score
    Severity severity = Severity::neutral;
};

}  // namespace spanwell
