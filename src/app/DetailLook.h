#pragma once

#include <string>

#include "base/Date.h"
#include "store/OstrelStore.h"

namespace spanwell {

// What the detail column shows around the screen, from the store's values.

// The line under the screen's title: a restored scan being refreshed, the
// running scan's stage and folder, the shown scan's volume, size and time,
// or "No scan yet".
std::string scanSubtitle(const OstrelStore& store, Date now = Date::now());

// The running scan's progress while a result is on show (the slim bar at the
// bottom); null otherwise, also while the placeholder shows the progress itself.
const ScanProgress* bottomBarProgress(const OstrelStore& store);

// The scan button of the header: Stop while the scan runs, else Rescan.
enum class ScanAction { rescan, stop };
ScanAction scanAction(const ScanState& state);

}  // namespace spanwell
