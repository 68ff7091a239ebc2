#include "screens/cleanup/CleanupScreens.h"

#include "app/ScreenTable.h"
#include "screens/cleanup/BrowseBySizeView.h"
#include "screens/cleanup/CleanupSheet.h"
#include "screens/cleanup/DuplicatesView.h"
#include "screens/cleanup/LargeFilesView.h"
#include "screens/cleanup/TemporaryFilesView.h"
#include "screens/cleanup/UnusedAppsView.h"

namespace spanwell {

void addCleanupScreens(ScreenTable& table) {
    // Each screen's own view takes its stand-in's place here, and the sheet's.
    table.set(Screen::browse, [](const ViewContext& c) { return new BrowseBySizeView(c); });
    table.set(Screen::duplicates, [](const ViewContext& c) { return new DuplicatesView(c); });
    table.set(Screen::apps, [](const ViewContext& c) { return new UnusedAppsView(c); });
    table.set(Screen::largeFiles, [](const ViewContext& c) { return new LargeFilesView(c); });
    table.set(Screen::temporary, [](const ViewContext& c) { return new TemporaryFilesView(c); });
    table.setCleanupSheet(makeCleanupSheet);
}

}  // namespace spanwell
