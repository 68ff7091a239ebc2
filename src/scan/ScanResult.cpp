#include "scan/ScanResult.h"

#include <algorithm>

#include "platform/CurrentLocale.h"

namespace spanwell {

// Dashes stand for unknown text and zeros for sizes; both scan dates are the distant past, so any
// real scan dates later.
ScanResult ScanResult::empty() {
    static constexpr const char* dash = "\u2014";
    ScanResult result;
    result.volume = VolumeInfo{FileURL("/"), dash, 0, 0, dash, true, true, false};
    result.device = DeviceInfo{dash, 0, dash, dash, true, ""};
    auto tree = std::make_shared<DirectoryNode>();
    tree->id.push_back('/');
    tree->name = dash;
    result.tree = std::move(tree);
    result.scannedAt = Date::distantPast();
    result.fullScannedAt = Date::distantPast();
    return result;
}

int64_t ScanResult::enabledLoginItemCount() const {
    return std::count_if(loginItems.begin(), loginItems.end(), [](const LoginItem& i) { return i.isEnabled; });
}

// Lists, in their order, the applications counted unused.
std::vector<InstalledApp> ScanResult::unusedApps(Date now) const {
    std::vector<InstalledApp> unused;
    for (const InstalledApp& app : apps) {
        if (app.lastOpenedUnknown) continue;  // it may be in daily use
        // An application with no last-opened date, and not flagged unknown, counts as unused.
        if (!app.lastOpened) {
            unused.push_back(app);
            continue;
        }
        // An application the calendar cannot place is not listed.
        std::optional<int> months = wholeMonthsBetween(*app.lastOpened, now);
        // Six or more whole months counts: one opened five months and twenty days before `now` is
        // kept out.
        if (months && *months >= 6) unused.push_back(app);
    }
    return unused;
}

}  // namespace spanwell
