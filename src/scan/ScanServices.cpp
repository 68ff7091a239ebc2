#include "scan/ScanServices.h"

#include "platform/ChangeJournal.h"
#include "platform/ComputerName.h"
#include "platform/Localization.h"
#include "services/Cleaner.h"
#include "services/InstalledApps.h"
#include "services/LocalSnapshots.h"
#include "services/LoginItems.h"
#include "services/StorageDevice.h"
#include "services/Volumes.h"

namespace spanwell {

ScanServices ScanServices::system(const Layout& layout) {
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

DeviceInfo ScanServices::readDeviceInfo() const {
    if (deviceInfo) return deviceInfo();
    return ScanResult::empty().device;
}

std::string ScanServices::readComputerName() const {
    std::string name = computerName ? computerName() : std::string{};
    return name.empty() ? localized("This Mac") : name;
}

}  // namespace spanwell
