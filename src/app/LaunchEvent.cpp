#include "app/LaunchEvent.h"

#include <string>

namespace spanwell {

AnalyticsProperties appLaunchedProperties(const Settings& settings) {
    return {
        {"scan_on_launch", settings.read<bool>("scanOnLaunch").valueOr(true)},
        {"schedule", settings.read<std::string>("scanSchedule").valueOr("daily")},
        {"auto_clean", settings.read<bool>("autoClean").valueOr(false)},
    };
}

}  // namespace spanwell
