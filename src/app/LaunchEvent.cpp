#include "app/LaunchEvent.h"

#include <string>

#include "model/UserSettings.h"

namespace spanwell {

AnalyticsProperties appLaunchedProperties(const Settings& settings) {
    return {
        {"scan_on_launch", settings.get(setting::scanOnLaunch)},
        // The schedule's text as stored, whatever it is; "daily" when there is none.
        {"schedule", settings.read<std::string>(setting::scanSchedule.key).valueOr("daily")},
        {"auto_clean", settings.get(setting::autoClean)},
    };
}

}  // namespace spanwell
