#pragma once

#include "services/AnalyticsClient.h"

namespace spanwell {

// Sends nothing: the client of a build without an analytics service.
class NullAnalyticsClient final : public AnalyticsClient {
public:
    void setUp(const AnalyticsConfiguration&) override {}
    void capture(const std::string&, std::optional<AnalyticsProperties>) override {}
    using AnalyticsClient::capture;
    void log(const std::string&, LogLevel, std::optional<AnalyticsProperties>) override {}
    void captureException(const AnalyticsError&, std::optional<AnalyticsProperties>) override {}
    void flush() override {}
    void optIn() override {}
    void optOut() override {}
};

}  // namespace spanwell
