#include "scan/ScanResult.h"

#include <algorithm>

#include "platform/CurrentLocale.h"

namespace spanwell {

int64_t ScanResult::enabledLoginItemCount() const {
    return std::count_if(loginItems.begin(), loginItems.end(), [](const LoginItem& i) { return i.isEnabled; });
}

std::vector<InstalledApp> ScanResult::unusedApps(Date now) const {
    std::vector<InstalledApp> unused;
    for (const InstalledApp& app : apps) {
        if (!app.lastOpened) {
            unused.push_back(app);
            continue;
        }
        // An application the calendar cannot place is not listed.
        std::optional<int> months = wholeMonthsBetween(*app.lastOpened, now);
        if (months && *months >= 6) unused.push_back(app);
    }
    return unused;
}

}  // namespace spanwell
