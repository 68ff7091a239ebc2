#include "screens/cleanup/CleanupScreens.h"

#include "app/ScreenTable.h"
#include "screens/cleanup/LargeFilesView.h"
#include "screens/cleanup/TemporaryFilesView.h"

namespace spanwell {

void addCleanupScreens(ScreenTable& table) {
    // Each screen's own view takes its stand-in's place here, and the sheet's.
    for (Screen screen : {Screen::browse, Screen::largeFiles, Screen::duplicates, Screen::temporary, Screen::apps})
        table.set(screen, standInScreen(screen));
    table.set(Screen::largeFiles, [](const ViewContext& c) { return new LargeFilesView(c); });
    table.set(Screen::temporary, [](const ViewContext& c) { return new TemporaryFilesView(c); });
    table.setCleanupSheet(standInCleanupSheet());
}

}  // namespace spanwell
