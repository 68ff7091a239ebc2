/*
 * Turns analytics records into the JSON body of one post, using nlohmann::json. Each record
 * becomes an item shaped by its kind, stamped with its UTC time and, when present, its properties.
 * encodeAnalyticsBatch() wraps the items with the header's key, the session and the send time, and
 * utcTimestamp() formats every time in the body.
 */
#include "services/AnalyticsBatch.h"

#include <cstdio>
#include <ctime>
#include <nlohmann/json.hpp>

namespace spanwell {

namespace {

using nlohmann::json;

json propertiesJSON(const AnalyticsProperties& properties) {
    json object = json::object();
    for (const auto& entry : properties)
        std::visit([&](const auto& value) { object[entry.first] = value; }, entry.second);
    return object;
}

json itemJSON(const AnalyticsRecord& record, const std::string& environment) {
    json item;
    // Events and exceptions carry their properties under this name; log items switch it to
    // "attributes".
    const char* propertiesName = "properties";
    switch (record.kind) {
        case AnalyticsRecord::Kind::event:
            item = {{"type", "event"}, {"event", record.name}};
            break;
        case AnalyticsRecord::Kind::log:
            item = {{"type", "log"},
                    {"body", record.name},
                    {"level", static_cast<int>(record.level)},
                    {"severity", logLevelName(record.level)},
                    {"environment", environment}};
            propertiesName = "attributes";
            break;
        case AnalyticsRecord::Kind::exception:
            item = {{"type", "exception"}, {"error_type", record.error.type}, {"message", record.error.message}};
            break;
    }
    item["timestamp"] = utcTimestamp(record.time);
    if (record.properties) item[propertiesName] = propertiesJSON(*record.properties);
    return item;
}

}  // namespace

std::string encodeAnalyticsBatch(const AnalyticsBatchHeader& header, const std::vector<AnalyticsRecord>& records,
                                 std::chrono::system_clock::time_point sentAt) {
    json items = json::array();
    for (const AnalyticsRecord& record : records) items.push_back(itemJSON(record, header.logEnvironment));
    json body = {{"api_key", header.projectKey},
                 {"session_id", header.session},
                 {"sent_at", utcTimestamp(sentAt)},
                 {"batch", std::move(items)}};
    // The output is compact and keeps non-ASCII characters as they are. Invalid UTF-8 is replaced
    // instead of making dump() throw.
    return body.dump(-1, ' ', false, json::error_handler_t::replace);
}

std::string utcTimestamp(std::chrono::system_clock::time_point time) {
    using namespace std::chrono;
    auto millis = floor<milliseconds>(time).time_since_epoch().count();
    // Seconds are floored rather than truncated toward zero, so the millisecond part stays within
    // 0-999. For example, 1500 ms gives 1 s and 500, and -1 ms gives -1 s and 999.
    auto seconds = static_cast<std::time_t>(millis >= 0 ? millis / 1000 : (millis - 999) / 1000);
    std::tm utc{};
    ::gmtime_r(&seconds, &utc);
    char text[48];
    std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02d.%03dZ", utc.tm_year + 1900, utc.tm_mon + 1,
                  utc.tm_mday, utc.tm_hour, utc.tm_min, utc.tm_sec, static_cast<int>(millis - seconds * 1000LL));
    return text;
}

}  // namespace spanwell
