/*
 * Wires the scan engine to this machine: one function fills every scan service with a lambda over
 * a single shared copy of the layout, and the others build a file scanner and a Cleaner from a
 * layout and settings. Building the services reads nothing; each read happens when its lambda is
 * called.
 */
#include "store/SystemEngine.h"

#include <memory>

#include "platform/ChangeJournal.h"
#include "platform/ComputerName.h"
#include "scan/ExcludedPaths.h"
#include "services/AppSupportIndex.h"
#include "services/Cleaner.h"
#include "services/InstalledApps.h"
#include "services/LocalSnapshots.h"
#include "services/LoginItems.h"
#include "services/StorageDevice.h"
#include "services/Volumes.h"

namespace spanwell {

ScanServices systemScanServices(const Layout& layout) {
    // One copy of the layout for every service: a layout holds the whole
    // catalogue and the categories' terms, and a copy for each takes longer
    // than some of the reads themselves.
    auto shared = std::make_shared<const Layout>(layout);
    ScanServices services;
    // Captures nothing, so each call asks the system change history afresh.
    services.currentEventId = [] { return systemChangeHistory()->currentEventId(); };
    services.mountedVolumes = [shared] { return spanwell::mountedVolumes(*shared); };
    services.bootVolume = [shared] { return spanwell::readBootVolume(*shared); };
    services.deviceInfo = [shared] { return spanwell::readDeviceInfo(*shared); };
    services.installedApps = [shared](const SizeIndex& index) { return spanwell::scanInstalledApps(index, *shared); };
    services.loginItems = [shared] { return spanwell::scanLoginItems(*shared); };
    services.snapshots = [shared] { return spanwell::listLocalSnapshots(*shared); };
    services.trashBytes = [shared] { return Cleaner(*shared).trashBytes(); };
    // Captures only a copy of the root path, not the shared layout.
    services.computerName = [root = layout.root] { return spanwell::computerName(root); };
    return services;
}

FileScanner systemFileScanner(Layout layout, Settings& settings) {
    // The scanner gets a function from layout to index paths, so it computes the applications'
    // places from whichever layout it holds.
    return FileScanner(std::move(layout), settings, [](const Layout& l) { return appSupportIndexPaths(l); });
}

// The same scanner over the current user's layout and the shared settings.
FileScanner systemFileScanner() { return systemFileScanner(Layout::current(), Settings::shared()); }

Cleaner systemCleaner(const Layout& layout, const Settings& settings) {
    // The exclusions are loaded now, relative to layout.home, so a later settings change needs a
    // new Cleaner.
    return Cleaner(layout, loadExcludedPaths(settings, layout.home));
}

}  // namespace spanwell
