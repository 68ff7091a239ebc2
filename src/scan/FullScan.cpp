#include "scan/FullScan.h"

#include <sys/stat.h>

#include <future>
#include <set>
#include <system_error>
#include <utility>

#include "base/SaturatingMath.h"
#include "platform/Cancellation.h"
#include "platform/IoPriority.h"
#include "platform/Localization.h"
#include "platform/MountTable.h"
#include "scan/Catalogue.h"
#include "scan/HardLinks.h"
#include "scan/ScanRoots.h"
#include "scan/TreeNodeBuilder.h"
#include "scan/WalkResult.h"

namespace spanwell {

namespace {

void report(const FileScanner::ProgressCallback& progress, std::string stage, double fraction) {
    if (progress) progress(ScanProgress{std::move(stage), "", 0, 0, fraction});
}

int64_t usedBytes(const VolumeInfo& volume) {
    int64_t used = saturatingSubtract(volume.total, volume.free);
    return used < 0 ? 0 : used;
}

std::optional<uint64_t> deviceOf(const std::string& path) {
    struct stat status;
    if (::stat(path.c_str(), &status) != 0) return std::nullopt;
    return static_cast<uint64_t>(status.st_dev);
}

// The file systems the boot walk covers: walking one of them again as
// another volume would count its bytes twice.
std::set<uint64_t> scanRootDevices(const Layout& layout) {
    std::set<uint64_t> devices;
    for (const FileURL& root : scanRoots(layout))
        if (auto device = deviceOf(root.path)) devices.insert(*device);
    return devices;
}

// Whether another volume is one to walk: a real file system, still mounted
// as a folder, holding no scan root.
bool walksAsOtherVolume(const VolumeInfo& volume, const std::set<uint64_t>& rootDevices) {
    if (volume.isBoot || isPseudoFileSystemType(volume.format)) return false;
    struct stat status;
    if (::lstat(volume.url.path.c_str(), &status) != 0 || !S_ISDIR(status.st_mode)) return false;
    return rootDevices.count(static_cast<uint64_t>(status.st_dev)) == 0;
}

// The volume a scan without a readable boot volume is of: the first one
// listed, else none.
VolumeInfo volumeInPlaceOfBoot(const std::vector<VolumeInfo>& volumes) {
    return !volumes.empty() ? volumes.front() : ScanResult::empty().volume;
}

// What the scan reads besides the walk that the walk does not need: read on a
// thread of its own while the walk runs. The thread is made after the
// caller's disk priority is set, and so shares it. The boot volume, which
// only names the tree's root, is read first and handed over at once (or
// what it failed with), for the walk's partial trees to be named by.
struct SideReads {
    std::vector<VolumeInfo> volumes;
    DeviceInfo device;
    std::vector<LoginItem> loginItems;
    std::vector<Snapshot> snapshots;
    int64_t trashBytes = 0;
};

SideReads readBesideTheWalk(const ScanServices& services, std::promise<VolumeInfo>& bootVolume) {
    SideReads reads;
    std::optional<VolumeInfo> boot;
    try {
        boot = services.readBootVolume();
        if (!boot) reads.volumes = services.readMountedVolumes();  // the first one stands in
        bootVolume.set_value(boot ? *boot : volumeInPlaceOfBoot(reads.volumes));
    } catch (...) {
        bootVolume.set_exception(std::current_exception());
        throw;
    }
    if (boot) reads.volumes = services.readMountedVolumes();
    reads.device = services.readDeviceInfo();
    reads.loginItems = services.readLoginItems();
    reads.snapshots = services.readSnapshots();
    reads.trashBytes = services.readTrashBytes();
    return reads;
}

}  // namespace

ScanResult performFullScan(const FileScanner& scanner, const ScanServices& services, bool lowPriority,
                           const FileScanner::ProgressCallback& progress,
                           const FileScanner::PartialTreeCallback& partialTree, std::stop_token stop) {
    // Read before anything else, so that no change made during the scan is
    // missed by the next refresh.
    const uint64_t eventId = services.readCurrentEventId();
    ScopedLowIoPriority ioPriority(lowPriority);
    const Layout& layout = scanner.layout();
    // Read once: the walks and the cleanable locations leave out the same
    // folders, even when the user changes the exclusions meanwhile.
    const PathSet excluded = scanner.excludedPaths();

    report(progress, localized("Reading volumes"), 0);
    // The boot volume names the tree's root, which the walk itself does not
    // need: the walk starts at once, and the volume is read beside it.
    std::promise<VolumeInfo> bootRead;
    const std::shared_future<VolumeInfo> bootVolume = bootRead.get_future().share();
    std::future<SideReads> sideReads;
    std::optional<SideReads> side;
    try {
        sideReads = std::async(std::launch::async, readBesideTheWalk, std::cref(services), std::ref(bootRead));
    } catch (const std::system_error&) {
        side = readBesideTheWalk(services, bootRead);  // no thread to spare: read before the walk
    }
    FileScanner::PartialTreeCallback namedPartialTree;
    if (partialTree)
        namedPartialTree = [&](const NodePtr& tree) { partialTree(withName(tree, bootVolume.get().name)); };

    throwIfCancelled(stop);
    report(progress, localized("Walking the filesystem"), 0);
    FileTreeResult walk = scanner.scan(excluded, std::string(), std::nullopt, FileScanner::defaultMemoryBudget,
                                       FileScanner::defaultCheckInterval, progress, namedPartialTree, stop);
    VolumeInfo volume = bootVolume.get();
    walk.root = withName(walk.root, volume.name);

    throwIfCancelled(stop);
    report(progress, localized("Measuring caches"), 0.8);
    std::vector<TempItem> temporaryItems = measureTemporaryItems(walk.sizeIndex, layout, excluded);

    throwIfCancelled(stop);
    report(progress, localized("Reading applications"), 0.9);
    std::vector<InstalledApp> apps = services.readInstalledApps(walk.sizeIndex);
    if (!side) side = sideReads.get();
    std::vector<VolumeInfo> volumes = std::move(side->volumes);

    throwIfCancelled(stop);
    report(progress, localized("Reading snapshots"), 0.97);

    NodeList trees{walk.root};
    // The other volumes' walks join the boot walk's; the unreadable count
    // stays the boot walk's own, and another volume keeps no size index.
    const int64_t unreadableDirectories = walk.unreadableDirectories;
    std::vector<VolumeRoot> volumeRoots{{std::string(walk.root->id), volume.name, usedBytes(volume), walk.root->bytes}};
    const std::set<uint64_t> rootDevices = scanRootDevices(layout);
    for (const VolumeInfo& other : volumes) {
        if (other.isBoot) continue;
        throwIfCancelled(stop);
        if (!walksAsOtherVolume(other, rootDevices)) continue;
        report(progress, localizedFormat("Scanning %@", {other.name}), 0.98);
        FileTreeResult measured;
        try {
            measured = scanner.measure(excluded, other.url.path, other.name, progress, stop);
        } catch (...) {
            continue;  // an ejected or oversized volume is left out; the scan goes on
        }
        trees.push_back(measured.root);
        mergeWalk(walk, std::move(measured), SizeIndexRule::firstStays);
        volumeRoots.push_back({std::string(measured.root->id), other.name, usedBytes(other), measured.root->bytes});
    }

    NodePtr tree = trees.front();
    if (trees.size() > 1) {
        auto joined = std::make_shared<DirectoryNode>();
        joined->name = services.readComputerName();
        for (const NodePtr& t : trees) {
            joined->bytes = saturatingAdd(joined->bytes, t->bytes);
            joined->fileCount = saturatingAdd(joined->fileCount, t->fileCount);
        }
        sortNodesBySize(trees);
        joined->children = std::move(trees);
        tree = std::move(joined);
    }
    std::vector<LargeFile> largeFiles = std::move(walk.largeFiles);
    sortLargeFilesBySize(largeFiles);
    std::vector<CountedLink> hardLinks = std::move(walk.hardLinks);

    ScanResult result;
    result.volume = std::move(volume);
    result.device = std::move(side->device);
    result.volumes = std::move(volumes);
    result.categories = std::move(walk.categories);
    result.tree = std::move(tree);
    result.largeFiles = std::move(largeFiles);
    result.temporaryItems = std::move(temporaryItems);
    result.apps = std::move(apps);
    result.loginItems = std::move(side->loginItems);
    result.snapshots = std::move(side->snapshots);
    result.trashBytes = side->trashBytes;
    result.scannedAt = Date::now();
    result.unreadableDirectories = unreadableDirectories;
    result.measuredBytes = walk.root->bytes;
    result.sizeIndex = std::move(walk.sizeIndex);
    result.fsEventsSinceId = eventId;
    result.volumeRoots = std::move(volumeRoots);
    result.fullScannedAt = Date::now();
    HardLinks::sortByPath(hardLinks);
    if (!hardLinks.empty()) result.hardLinks = std::move(hardLinks);
    return result;
}

}  // namespace spanwell
