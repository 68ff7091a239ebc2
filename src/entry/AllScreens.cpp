/*
 * Overview screens go into the table first, then cleanup screens.
 */
#include "entry/AllScreens.h"

#include "screens/cleanup/CleanupScreens.h"
#include "screens/overview/OverviewScreens.h"

namespace spanwell {

ScreenTable allScreens() {
    ScreenTable table;
    addOverviewScreens(table);
    addCleanupScreens(table);
    return table;
}

}  // namespace spanwell
