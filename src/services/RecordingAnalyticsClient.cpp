/*
 * Records, in arrival order, each call that reaches the client's hooks, as a Call holding its kind
 * and its configuration or record. One mutex guards the list, so tests can read it from another
 * thread while calls arrive.
 */
#include "services/RecordingAnalyticsClient.h"

#include <utility>

namespace spanwell {

// Returns a copy, so the caller reads it without holding the lock.
std::vector<RecordingAnalyticsClient::Call> RecordingAnalyticsClient::calls() const {
    std::lock_guard lock(mutex_);
    return calls_;
}

std::vector<std::string> RecordingAnalyticsClient::events() const {
    std::lock_guard lock(mutex_);
    std::vector<std::string> names;
    // Only records of event kind count; log lines and error reports are left out.
    for (const Call& call : calls_)
        if (call.kind == Call::Kind::record && call.record.kind == AnalyticsRecord::Kind::event)
            names.push_back(call.record.name);
    return names;
}

void RecordingAnalyticsClient::setUpClient(const AnalyticsConfiguration& configuration) {
    // The fields a kind does not use stay default-constructed.
    add({Call::Kind::setUp, configuration, {}});
}

void RecordingAnalyticsClient::take(AnalyticsRecord record) { add({Call::Kind::record, {}, std::move(record)}); }

void RecordingAnalyticsClient::flushClient() { add({Call::Kind::flush, {}, {}}); }

void RecordingAnalyticsClient::optInClient() { add({Call::Kind::optIn, {}, {}}); }

void RecordingAnalyticsClient::optOutClient() { add({Call::Kind::optOut, {}, {}}); }

void RecordingAnalyticsClient::add(Call call) {
    std::lock_guard lock(mutex_);
    calls_.push_back(std::move(call));
}

}  // namespace spanwell
