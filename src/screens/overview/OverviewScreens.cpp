#include "screens/overview/OverviewScreens.h"

#include "app/ScreenTable.h"
#include "screens/overview/DashboardView.h"

namespace spanwell {

void addOverviewScreens(ScreenTable& table) {
    // Each screen's own view takes its stand-in's place here.
    for (Screen screen : {Screen::dashboard, Screen::report, Screen::snapshots, Screen::ssd})
        table.set(screen, standInScreen(screen));
    table.set(Screen::dashboard, [](const ViewContext& c) { return new DashboardView(c); });
}

}  // namespace spanwell
