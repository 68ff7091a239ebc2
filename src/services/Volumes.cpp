/*
 * Describes mounted file systems as volumes: the one holding the home folder, and every
 * user-facing mount. readMountView reads the mount table once, finds the home mount, and asks
 * userFacingMounts for the visible entries, always keeping the root and home mounts. describeMount
 * turns one entry into a named VolumeInfo and judges whether it is internal from the disks beneath
 * it. Callers then add capacity figures and boot flags. When internal-ness is unknown, it is
 * filled with true for the boot volume and false otherwise.
 */
#include "services/Volumes.h"

#include <algorithm>

#include "platform/BlockDevices.h"
#include "platform/Localization.h"
#include "platform/MountTable.h"
#include "services/StorageDevice.h"

namespace spanwell {

namespace {

// What the mount table and sysfs tell about one mounted file system.
struct MountFacts {
    VolumeInfo volume;
    // Absent when the file system sits on a block device sysfs does not explain.
    std::optional<bool> isInternal;
};

MountFacts describeMount(const Layout& layout, const MountEntry& entry) {
    MountFacts facts;
    VolumeInfo& volume = facts.volume;
    // The url carries the layout's root prefix, while the fallback name below uses the bare mount
    // point.
    volume.url = FileURL(layout.systemPath(entry.mountPoint));
    volume.format = entry.type.empty() ? std::string(unknownDeviceFact) : entry.type;
    volume.isReadOnly = entry.isReadOnly();
    std::string label;
    if (auto device = blockDeviceOfMount(layout.root, entry)) {
        label = fileSystemLabel(layout.root, *device);
        auto disks = wholeDisksOf(layout.root, *device);
        // The volume is internal only when every disk beneath it is internal; an empty disk list
        // leaves internal-ness unknown.
        if (!disks.empty())
            facts.isInternal = std::all_of(disks.begin(), disks.end(), [&](const std::string& disk) {
                return isInternalInterconnect(readDiskProtocol(layout.root, disk));
            });
    } else if (isNetworkFileSystemType(entry.type) || isPseudoFileSystemType(entry.type)) {
        facts.isInternal = false;  // a network share, or memory
    }
    // Names are chosen in this order: the file-system label, then "File System" for the root
    // mount, then the mount point's last component.
    if (!label.empty())
        volume.name = label;
    else if (entry.mountPoint == "/")
        volume.name = localized("File System");
    else
        volume.name = FileURL(entry.mountPoint).lastPathComponent();
    return facts;
}

std::optional<FileSystemCapacity> capacityOf(const CapacityReader& reader, const std::string& path) {
    // An empty reader function falls back to readFileSystemCapacity.
    return reader ? reader(path) : readFileSystemCapacity(path);
}

struct MountView {
    std::vector<MountEntry> table;
    std::optional<size_t> home;
    std::vector<size_t> visible;
};

MountView readMountView(const Layout& layout) {
    MountView view;
    view.table = readMountTable(layout.root);
    view.home = mountHolding(view.table, layout.home, layout.root);
    std::vector<size_t> alwaysShown;
    if (auto top = mountHolding(view.table, layout.systemPath("/"), layout.root)) alwaysShown.push_back(*top);
    if (view.home) alwaysShown.push_back(*view.home);
    view.visible = userFacingMounts(view.table, alwaysShown);
    return view;
}

}  // namespace

std::optional<VolumeInfo> readBootVolume(const Layout& layout, const CapacityReader& capacity) {
    // Capacity is read first; without it no mount work is done and the result is nothing.
    auto figures = capacityOf(capacity, layout.home);
    if (!figures) return std::nullopt;
    MountView view = readMountView(layout);
    MountFacts facts;
    if (view.home) {
        // The listed view of the same file system, so both lists name it alike.
        const MountEntry* entry = &view.table[*view.home];
        // Uses the first visible entry of the same file system, and keeps the home entry itself
        // when none matches.
        for (size_t i : view.visible)
            if (isSameVolume(view.table[i], *entry)) {
                entry = &view.table[i];
                break;
            }
        facts = describeMount(layout, *entry);
    } else {
        facts.volume.url = FileURL(layout.bootVolume);
        facts.volume.name = localized("File System");
        facts.volume.format = std::string(unknownDeviceFact);
    }
    VolumeInfo volume = std::move(facts.volume);
    volume.total = figures->total;
    volume.free = figures->available;
    volume.isInternal = facts.isInternal.value_or(true);
    volume.isBoot = true;
    // Forced to false whatever the mount flags say.
    volume.isReadOnly = false;
    return volume;
}

std::vector<VolumeInfo> mountedVolumes(const Layout& layout, const CapacityReader& capacity) {
    MountView view = readMountView(layout);
    std::vector<VolumeInfo> volumes;
    for (size_t i : view.visible) {
        const MountEntry& entry = view.table[i];
        auto figures = capacityOf(capacity, layout.systemPath(entry.mountPoint));
        // Mounts whose capacity cannot be read, or reads 0, are left out.
        if (!figures || figures->total <= 0) continue;
        MountFacts facts = describeMount(layout, entry);
        VolumeInfo volume = std::move(facts.volume);
        volume.total = figures->total;
        volume.free = figures->available;
        volume.isInternal = facts.isInternal.value_or(false);
        // Both "/" and the home folder's file system are flagged, so two entries may be boot
        // volumes.
        volume.isBoot = entry.mountPoint == "/" || (view.home && isSameVolume(entry, view.table[*view.home]));
        volumes.push_back(std::move(volume));
    }
    // Boot volumes come first, then names in byte order; the stable sort keeps mount table order
    // among equal names.
    std::stable_sort(volumes.begin(), volumes.end(), [](const VolumeInfo& a, const VolumeInfo& b) {
        if (a.isBoot != b.isBoot) return a.isBoot;
        return a.name < b.name;
    });
    return volumes;
}

}  // namespace spanwell
