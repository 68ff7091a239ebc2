/*
 * Registers the four overview screens in the screen table, each with a factory that builds its
 * view from the view context.
 */
#include "screens/overview/OverviewScreens.h"

#include "app/ScreenTable.h"
#include "screens/overview/DashboardView.h"
#include "screens/overview/PerformanceReportView.h"
#include "screens/overview/SnapshotsView.h"
#include "screens/overview/StorageHealthView.h"

namespace spanwell {

void addOverviewScreens(ScreenTable& table) {
    // A factory builds a fresh view each time it is called; nothing is created at registration.
    table.set(Screen::dashboard, [](const ViewContext& c) { return new DashboardView(c); });
    table.set(Screen::report, [](const ViewContext& c) { return new PerformanceReportView(c); });
    table.set(Screen::ssd, [](const ViewContext& c) { return new StorageHealthView(c); });
    table.set(Screen::snapshots, [](const ViewContext& c) { return new SnapshotsView(c); });
}

}  // namespace spanwell
