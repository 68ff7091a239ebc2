/*
 * Runs every analytics call past one mutex-guarded opt-out flag before handing it to the subclass
 * hooks. capture, log and captureException build a record and go through pass(), which calls
 * take() only while opted in. setUp() fixes the configuration's opt-out before setUpClient() runs,
 * and optIn() and optOut() change the flag and call their hook under the same lock.
 */
#include "services/GatedAnalyticsClient.h"

#include <utility>

namespace spanwell {

void GatedAnalyticsClient::setUp(const AnalyticsConfiguration& configuration) {
    std::lock_guard lock(mutex_);
    // Later calls are ignored, even with a different configuration.
    if (isSetUp_) return;
    isSetUp_ = true;
    optedOut_ = configuration.optOut;
    setUpClient(configuration);
    // take() is called directly because the lock is already held; pass() would lock the same
    // non-recursive mutex again and deadlock.
    if (configuration.captureApplicationLifecycleEvents && !optedOut_)
        take(AnalyticsRecord::event("application_opened", std::nullopt));
}

void GatedAnalyticsClient::capture(const std::string& event, std::optional<AnalyticsProperties> properties) {
    pass(AnalyticsRecord::event(event, std::move(properties)));
}

void GatedAnalyticsClient::log(const std::string& body, LogLevel level,
                               std::optional<AnalyticsProperties> attributes) {
    pass(AnalyticsRecord::logLine(body, level, std::move(attributes)));
}

void GatedAnalyticsClient::captureException(const AnalyticsError& error,
                                            std::optional<AnalyticsProperties> properties) {
    pass(AnalyticsRecord::exception(error, std::move(properties)));
}

// Not under the lock: a flush may wait for the network, and calls from other
// threads must not wait with it.
void GatedAnalyticsClient::flush() { flushClient(); }

void GatedAnalyticsClient::optIn() {
    std::lock_guard lock(mutex_);
    optedOut_ = false;
    optInClient();
}

void GatedAnalyticsClient::optOut() {
    std::lock_guard lock(mutex_);
    optedOut_ = true;
    optOutClient();
}

bool GatedAnalyticsClient::isOptedOut() const {
    std::lock_guard lock(mutex_);
    return optedOut_;
}

void GatedAnalyticsClient::pass(AnalyticsRecord record) {
    std::lock_guard lock(mutex_);
    if (!optedOut_) take(std::move(record));
}

}  // namespace spanwell
