#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "model/UserSettings.h"
#include "platform/Settings.h"
#include "services/AnalyticsClient.h"

namespace spanwell::Analytics {

// The setting that holds the user's choice.
inline constexpr std::string_view enabledKey = setting::analyticsEnabled.key;

// The user's choice: the stored Boolean; true when there is none or the
// stored value is of another type.
bool isEnabled(const Settings& settings = Settings::shared());

// Sets up the shared client, once, at launch, with the deployment's key and
// host, lifecycle events and crash reports on, screen views off, person
// profiles for identified users only, log environment "production", opted
// out exactly when isEnabled() is false. Without a client installed by
// useClient(), it first installs the one of this build: an
// HttpAnalyticsClient when the deployment names a service, else a
// NullAnalyticsClient.
void configure(Settings& settings = Settings::shared());

// Stores the choice and opts the client in or out. Off: the event
// "analytics_opt_out" is captured and flushed before the client opts out, so
// it still goes out. On: the client opts in before "analytics_opt_in" is
// captured.
void setEnabled(bool enabled, Settings& settings = Settings::shared());

// One log line; empty attributes are passed as none.
void log(const std::string& body, LogLevel level, AnalyticsProperties attributes = {});

// The shared client: the one installed, or one that sends nothing.
std::shared_ptr<AnalyticsClient> client();
// Installs the shared client (tests install a recording one).
void useClient(std::shared_ptr<AnalyticsClient> client);

}  // namespace spanwell::Analytics
