#pragma once

#include <chrono>
#include <string>
#include <vector>

#include "services/AnalyticsRecord.h"

namespace spanwell {

// What every post carries besides its records.
struct AnalyticsBatchHeader {
    std::string projectKey;
    std::string session;          // one id for the whole run of the application
    std::string logEnvironment;   // stamped on each log line
};

// The JSON body of one post:
//   {"api_key": KEY, "session_id": ID, "sent_at": TIME, "batch": [ITEM, ...]}
// where an ITEM is one of
//   {"type": "event", "event": NAME, "timestamp": TIME, "properties": {...}}
//   {"type": "log", "body": TEXT, "level": 0-5, "severity": "info", "environment": ENV,
//    "timestamp": TIME, "attributes": {...}}
//   {"type": "exception", "error_type": TYPE, "message": TEXT, "timestamp": TIME, "properties": {...}}
// with "properties" and "attributes" left out when absent, and TIME in UTC as
// "2024-05-01T12:00:00.123Z". Text that is not UTF-8 has its bad bytes replaced.
std::string encodeAnalyticsBatch(const AnalyticsBatchHeader& header, const std::vector<AnalyticsRecord>& records,
                                 std::chrono::system_clock::time_point sentAt);

// `time` in UTC, as above.
std::string utcTimestamp(std::chrono::system_clock::time_point time);

}  // namespace spanwell
