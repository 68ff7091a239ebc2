/*
 * Builds the three kinds of record. logLine and exception both start from event, so the name and
 * properties are moved in one place, and then set their kind and their extra field. Each record's
 * time is taken when it is constructed.
 */
#include "services/AnalyticsRecord.h"

#include <utility>

namespace spanwell {

AnalyticsRecord AnalyticsRecord::event(std::string name, std::optional<AnalyticsProperties> properties) {
    AnalyticsRecord record;
    record.name = std::move(name);
    record.properties = std::move(properties);
    return record;
}

AnalyticsRecord AnalyticsRecord::logLine(std::string body, LogLevel level,
                                         std::optional<AnalyticsProperties> attributes) {
    AnalyticsRecord record = event(std::move(body), std::move(attributes));
    record.kind = Kind::log;
    record.level = level;
    return record;
}

AnalyticsRecord AnalyticsRecord::exception(AnalyticsError error, std::optional<AnalyticsProperties> properties) {
    // An error report gets an empty name.
    AnalyticsRecord record = event({}, std::move(properties));
    record.kind = Kind::exception;
    record.error = std::move(error);
    return record;
}

}  // namespace spanwell
