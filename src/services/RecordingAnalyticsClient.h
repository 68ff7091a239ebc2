#pragma once

#include <mutex>
#include <string>
#include <vector>

#include "services/GatedAnalyticsClient.h"

namespace spanwell {

// Keeps every call that reaches it, in order, for tests. It judges calls as a
// sending client does: while opted out, events, log lines and error reports
// are dropped, and a set-up that is not opted out adds the lifecycle event.
class RecordingAnalyticsClient final : public GatedAnalyticsClient {
public:
    struct Call {
        enum class Kind { setUp, record, flush, optIn, optOut };
        Kind kind = Kind::record;
        AnalyticsConfiguration configuration;  // setUp only
        AnalyticsRecord record;                // record only
    };

    std::vector<Call> calls() const;
    // The names of the captured events, in order.
    std::vector<std::string> events() const;

protected:
    void setUpClient(const AnalyticsConfiguration& configuration) override;
    void take(AnalyticsRecord record) override;
    void flushClient() override;
    void optInClient() override;
    void optOutClient() override;

private:
    void add(Call call);

    mutable std::mutex mutex_;
    std::vector<Call> calls_;
};

}  // namespace spanwell
