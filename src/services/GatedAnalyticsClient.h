#pragma once

#include <mutex>

#include "services/AnalyticsClient.h"
#include "services/AnalyticsRecord.h"

namespace spanwell {

// The rules every sending client shares: setUp() counts once; events, log
// lines and error reports made while opted out are dropped; after the set-up
// of a client that is not opted out, the lifecycle event "application_opened"
// follows when lifecycle events are on. Subclasses receive what passes.
class GatedAnalyticsClient : public AnalyticsClient {
public:
    void setUp(const AnalyticsConfiguration& configuration) final;
    void capture(const std::string& event, std::optional<AnalyticsProperties> properties) final;
    using AnalyticsClient::capture;
    void log(const std::string& body, LogLevel level, std::optional<AnalyticsProperties> attributes) final;
    void captureException(const AnalyticsError& error, std::optional<AnalyticsProperties> properties) final;
    void flush() final;
    void optIn() final;
    void optOut() final;

    bool isOptedOut() const;

protected:
    // The first setUp(); the opt-out state is already the configuration's.
    virtual void setUpClient(const AnalyticsConfiguration& configuration) = 0;
    // A record made while opted in.
    virtual void take(AnalyticsRecord record) = 0;
    virtual void flushClient() = 0;
    virtual void optInClient() = 0;
    // Drops what has not been sent yet.
    virtual void optOutClient() = 0;

private:
    void pass(AnalyticsRecord record);

    // Held while a call is judged and handed on, so that no record taken
    // before an opt-out slips in after it.
    mutable std::mutex mutex_;
    bool isSetUp_ = false;
    bool optedOut_ = false;
};

}  // namespace spanwell
