/*
 * Keeps the process-wide analytics client behind one mutex and builds its configuration from this
 * build's deployment and the stored opt-in setting. configure() installs a client if none is set,
 * then sets it up. setEnabled() and log() go through client(), which returns the installed client
 * or a shared silent one.
 */
#include "services/Analytics.h"

#include <mutex>
#include <utility>

#include "services/AnalyticsDeployment.h"
#include "services/HttpAnalyticsClient.h"
#include "services/NullAnalyticsClient.h"

namespace spanwell::Analytics {

namespace {

std::mutex clientMutex;
// Stays null until configure() or useClient() installs a client.
std::shared_ptr<AnalyticsClient> sharedClient;

AnalyticsConfiguration configuration(const Settings& settings) {
    AnalyticsDeployment deployment = AnalyticsDeployment::ofThisBuild();
    return {
        .projectKey = deployment.projectKey,
        .host = deployment.host,
        .captureApplicationLifecycleEvents = true,
        // The store sends "screen_viewed" itself.
        .captureScreenViews = false,
        .personProfiles = PersonProfiles::identifiedOnly,
        .captureExceptions = true,
        .logEnvironment = "production",
        .optOut = !isEnabled(settings),
    };
}

}  // namespace

bool isEnabled(const Settings& settings) { return settings.get(setting::analyticsEnabled); }

void configure(Settings& settings) {
    std::shared_ptr<AnalyticsClient> chosen;
    {
        std::lock_guard lock(clientMutex);
        if (!sharedClient) {
            if (AnalyticsDeployment::ofThisBuild().configured())
                sharedClient = std::make_shared<HttpAnalyticsClient>();
            else
                sharedClient = std::make_shared<NullAnalyticsClient>();
        }
        chosen = sharedClient;
    }
    // The client is copied out under the lock and set up only after the lock is released, so a
    // setUp() that itself calls client() does not wait on the mutex.
    chosen->setUp(configuration(settings));
}

void setEnabled(bool enabled, Settings& settings) {
    // Before configure() this is the silent client, but the setting is still written.
    std::shared_ptr<AnalyticsClient> shared = client();
    if (enabled) {
        settings.put(setting::analyticsEnabled, true);
        shared->optIn();
        shared->capture("analytics_opt_in");
    } else {
        shared->capture("analytics_opt_out");
        shared->flush();
        settings.put(setting::analyticsEnabled, false);
        shared->optOut();
    }
}

void log(const std::string& body, LogLevel level, AnalyticsProperties attributes) {
    client()->log(body, level, nonEmpty(std::move(attributes)));
}

std::shared_ptr<AnalyticsClient> client() {
    std::lock_guard lock(clientMutex);
    if (sharedClient) return sharedClient;
    // The silent fallback is made once and never stored as sharedClient, so a later configure()
    // still installs the build's real client.
    static const std::shared_ptr<AnalyticsClient> silent = std::make_shared<NullAnalyticsClient>();
    return silent;
}

void useClient(std::shared_ptr<AnalyticsClient> client) {
    std::lock_guard lock(clientMutex);
    // Installing null sends client() back to the silent fallback and lets the next configure()
    // choose a client again.
    sharedClient = std::move(client);
}

}  // namespace spanwell::Analytics
