#include "screens/cleanup/CleanupScreens.h"

#include "app/ScreenTable.h"
#include "screens/cleanup/BrowseBySizeView.h"
#include "screens/cleanup/CleanupSheet.h"

namespace spanwell {

void addCleanupScreens(ScreenTable& table) {
    // Each screen's own view takes its stand-in's place here, and the sheet's.
    for (Screen screen : {Screen::largeFiles, Screen::duplicates, Screen::temporary, Screen::apps})
        table.set(screen, standInScreen(screen));
    table.set(Screen::browse, [](const ViewContext& c) { return new BrowseBySizeView(c); });
    table.setCleanupSheet(makeCleanupSheet);
}

}  // namespace spanwell
