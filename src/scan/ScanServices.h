#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "model/ScanRecords.h"
#include "platform/Layout.h"
#include "scan/ScanResult.h"

namespace spanwell {

// What the scan drivers read besides the walk, one hook each, so that tests
// can stand in for the system (the store wires them to this machine). An
// empty hook reads nothing (an empty list, 0, or no volume).
struct ScanServices {
    std::function<uint64_t()> currentEventId;
    std::function<std::vector<VolumeInfo>()> mountedVolumes;
    std::function<std::optional<VolumeInfo>()> bootVolume;
    std::function<DeviceInfo()> deviceInfo;
    std::function<std::vector<InstalledApp>(const SizeIndex&)> installedApps;
    std::function<std::vector<LoginItem>()> loginItems;
    std::function<std::vector<Snapshot>()> snapshots;
    std::function<int64_t()> trashBytes;
    std::function<std::string()> computerName;

    uint64_t readCurrentEventId() const { return currentEventId ? currentEventId() : 0; }
    std::vector<VolumeInfo> readMountedVolumes() const { return mountedVolumes ? mountedVolumes() : std::vector<VolumeInfo>{}; }
    std::optional<VolumeInfo> readBootVolume() const { return bootVolume ? bootVolume() : std::nullopt; }
    DeviceInfo readDeviceInfo() const;
    std::vector<InstalledApp> readInstalledApps(const SizeIndex& index) const {
        return installedApps ? installedApps(index) : std::vector<InstalledApp>{};
    }
    std::vector<LoginItem> readLoginItems() const { return loginItems ? loginItems() : std::vector<LoginItem>{}; }
    std::vector<Snapshot> readSnapshots() const { return snapshots ? snapshots() : std::vector<Snapshot>{}; }
    int64_t readTrashBytes() const { return trashBytes ? trashBytes() : 0; }
    std::string readComputerName() const;
};

}  // namespace spanwell
