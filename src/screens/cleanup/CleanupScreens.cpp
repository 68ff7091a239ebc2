#include "screens/cleanup/CleanupScreens.h"

#include "app/ScreenTable.h"
#include "screens/cleanup/DuplicatesView.h"
#include "screens/cleanup/UnusedAppsView.h"

namespace spanwell {

void addCleanupScreens(ScreenTable& table) {
    // Each screen's own view takes its stand-in's place here, and the sheet's.
    for (Screen screen : {Screen::browse, Screen::largeFiles, Screen::temporary})
        table.set(screen, standInScreen(screen));
    table.set(Screen::duplicates, [](const ViewContext& c) { return new DuplicatesView(c); });
    table.set(Screen::apps, [](const ViewContext& c) { return new UnusedAppsView(c); });
    table.setCleanupSheet(standInCleanupSheet());
}

}  // namespace spanwell
