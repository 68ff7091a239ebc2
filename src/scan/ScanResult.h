#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "model/DirectoryNode.h"
#include "model/ScanRecords.h"
#include "base/Date.h"
#include "scan/HardLinks.h"

namespace spanwell {

// One scanned volume root: its path (the id of its node in the tree, "/" for
// the boot volume), the volume's name, its used bytes and what the walk measured.
struct VolumeRoot {
    std::string id;
    std::string name;
    int64_t used = 0;
    int64_t measuredBytes = 0;

    friend bool operator==(const VolumeRoot&, const VolumeRoot&) = default;
};

// Sizes of selected folders by absolute path; "/" holds the measured total.
using SizeIndex = std::map<std::string, int64_t, std::less<>>;

// What a full scan or a refresh produces, and what "snapshot.plist" keeps.
// Fields are in their stored order.
struct ScanResult {
    VolumeInfo volume;
    DeviceInfo device;
    std::vector<VolumeInfo> volumes;
    std::vector<StorageCategory> categories;
    NodePtr tree;
    std::vector<LargeFile> largeFiles;
    std::vector<TempItem> temporaryItems;
    std::vector<InstalledApp> apps;
    std::vector<LoginItem> loginItems;
    std::vector<Snapshot> snapshots;
    int64_t trashBytes = 0;
    Date scannedAt;
    int64_t unreadableDirectories = 0;
    int64_t measuredBytes = 0;
    SizeIndex sizeIndex;
    // Where the next refresh replays changes from; 0 means none.
    uint64_t fsEventsSinceId = 0;
    std::vector<VolumeRoot> volumeRoots;
    Date fullScannedAt;
    // The files with several links in the tree and the link that counts
    // each (see HardLinks); absent when there are none.
    std::optional<std::vector<CountedLink>> hardLinks;

    // The placeholder shown before any scan: "—" names, zero sizes, the
    // distant past, and a tree with the id "/" and no children.
    static ScanResult empty();

    int64_t enabledLoginItemCount() const;
    // Applications never opened, or not opened for six calendar months or
    // more; never one whose last use is unknown.
    std::vector<InstalledApp> unusedApps(Date now = Date::now()) const;

    // Field by field, the tree by which tree it is (trees are shared, never
    // copied): compare two trees' nodes with *a.tree == *b.tree.
    friend bool operator==(const ScanResult&, const ScanResult&) = default;
};

}  // namespace spanwell
