#pragma once

namespace spanwell {

class ScreenTable;

// The overview and health screens: the dashboard, the performance report,
// the snapshots and volumes screen and the storage health screen.
void addOverviewScreens(ScreenTable& table);

}  // namespace spanwell
