/*
 * Registers the five cleanup screens in a ScreenTable, each under its Screen key with a factory
 * that builds the matching view from a ViewContext.
 */
#include "screens/cleanup/CleanupScreens.h"

#include "app/ScreenTable.h"
#include "screens/cleanup/browse/BrowseBySizeView.h"
#include "screens/cleanup/duplicates/DuplicatesView.h"
#include "screens/cleanup/large/LargeFilesView.h"
#include "screens/cleanup/temporary/TemporaryFilesView.h"
#include "screens/cleanup/apps/UnusedAppsView.h"

namespace spanwell {

void addCleanupScreens(ScreenTable& table) {
    // Only the factories are stored here; a view is made each time the table calls one, from the
    // context it is given then.
    table.set(Screen::browse, [](const ViewContext& c) { return new BrowseBySizeView(c); });
    table.set(Screen::duplicates, [](const ViewContext& c) { return new DuplicatesView(c); });
    table.set(Screen::apps, [](const ViewContext& c) { return new UnusedAppsView(c); });
    table.set(Screen::largeFiles, [](const ViewContext& c) { return new LargeFilesView(c); });
    table.set(Screen::temporary, [](const ViewContext& c) { return new TemporaryFilesView(c); });
}

}  // namespace spanwell
