#pragma once

#include <chrono>
#include <optional>
#include <string>

#include "services/AnalyticsClient.h"

namespace spanwell {

// One thing to send: an event, a log line or an error report, with the moment
// it was made.
struct AnalyticsRecord {
    enum class Kind { event, log, exception };

    Kind kind = Kind::event;
    std::string name;  // the event's name or the log line's body
    LogLevel level = LogLevel::info;  // log lines only
    AnalyticsError error;             // error reports only
    std::optional<AnalyticsProperties> properties;  // a log line's attributes
    std::chrono::system_clock::time_point time = std::chrono::system_clock::now();

    static AnalyticsRecord event(std::string name, std::optional<AnalyticsProperties> properties);
    static AnalyticsRecord logLine(std::string body, LogLevel level, std::optional<AnalyticsProperties> attributes);
    static AnalyticsRecord exception(AnalyticsError error, std::optional<AnalyticsProperties> properties);
};

}  // namespace spanwell
