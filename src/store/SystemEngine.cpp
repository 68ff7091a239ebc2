#include "store/SystemEngine.h"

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
    ScanServices services;
    services.currentEventId = [] { return systemChangeHistory()->currentEventId(); };
    services.mountedVolumes = [layout] { return spanwell::mountedVolumes(layout); };
    services.bootVolume = [layout] { return spanwell::readBootVolume(layout); };
    services.deviceInfo = [layout] { return spanwell::readDeviceInfo(layout); };
    services.installedApps = [layout](const SizeIndex& index) { return spanwell::scanInstalledApps(index, layout); };
    services.loginItems = [layout] { return spanwell::scanLoginItems(layout); };
    services.snapshots = [layout] { return spanwell::listLocalSnapshots(layout); };
    services.trashBytes = [layout] { return Cleaner(layout).trashBytes(); };
    services.computerName = [root = layout.root] { return spanwell::computerName(root); };
    return services;
}

FileScanner systemFileScanner(Layout layout, Settings& settings) {
    return FileScanner(std::move(layout), settings, [](const Layout& l) { return appSupportIndexPaths(l); });
}

FileScanner systemFileScanner() { return systemFileScanner(Layout::current(), Settings::shared()); }

Cleaner systemCleaner(const Layout& layout, const Settings& settings) {
    return Cleaner(layout, loadExcludedPaths(settings, layout.home));
}

}  // namespace spanwell
