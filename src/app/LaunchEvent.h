#pragma once

#include "platform/Settings.h"
#include "services/AnalyticsClient.h"

namespace spanwell {

// The properties of "app_launched", from the settings as stored:
// "scan_on_launch" (true unless false is stored), "schedule" (the stored text
// unchanged, "daily" in lower case when there is none) and "auto_clean"
// (false unless true is stored).
AnalyticsProperties appLaunchedProperties(const Settings& settings);

}  // namespace spanwell
