/*
 * Tests performFullScan, which combines a FileScanner walk of the boot volume with facts from
 * ScanServices callbacks into one ScanResult. Those callbacks supply the volumes, device, apps,
 * trash, computer name and event id. The FullScan fixture stubs every service with fixed values,
 * keeps an editable list of mounted volumes, and can place two external volumes on a second file
 * system under /dev/shm. The tests follow stage reports and check how other volumes join under the
 * computer name. They also cover cancellation, exclusions changed mid-scan, reading the boot
 * volume while the walk runs, and I/O priority. The file ends with ScanResult::empty's placeholder
 * and computerName's reading of machine-info.
 */
#include <gtest/gtest.h>

#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>

#include <chrono>
#include <condition_variable>
#include <map>
#include <mutex>
#include <stdexcept>
#include <stop_token>
#include <string>
#include <utility>
#include <vector>

#include "platform/Cancellation.h"
#include "platform/ComputerName.h"
#include "platform/IoPriority.h"
#include "platform/Localization.h"
#include "scan/FullScan.h"
#include "scan/ScanFixture.h"
#include "support/FileFixtures.h"

using namespace spanwell;
using spanwell::testing::makeFolder;
namespace fx = spanwell::testing;
using spanwell::testing::ScanFixture;

namespace {

constexpr int64_t MB = 1'000'000;

// Positional VolumeInfo with format "ext4". The flag after the free bytes is the inverse of boot,
// the next equals boot, and the last is false.
VolumeInfo volumeAt(const std::string& path, const std::string& name, int64_t total, int64_t free, bool boot) {
    return VolumeInfo{FileURL(path), name, total, free, "ext4", !boot, boot, false};
}

// A folder on another file system than the test's temporary folder, standing
// in for an external volume; removed at the end of the test.
class OtherFileSystemFolder {
public:
    // mkdtemp fills in the X's in place. On failure path_ stays empty, which addExternalVolumes
    // treats as having no second file system.
    OtherFileSystemFolder() {
        std::string pattern = "/dev/shm/spanwell-volume-XXXXXX";
        if (mkdtemp(pattern.data())) path_ = pattern;
    }
    ~OtherFileSystemFolder() {
        // Only a folder that was actually created is removed.
        if (!path_.empty()) fx::removeTree(path_);
    }
    const std::string& path() const { return path_; }

private:
    std::string path_;
};

// Keeps only a report's stage and fraction, so whole stage sequences compare by value.
struct Stage {
    std::string stage;
    double fraction;
    friend bool operator==(const Stage&, const Stage&) = default;
};

}  // namespace

class FullScan : public ScanFixture {
protected:
    FullScan() {
        // The fixed id 77 must come back as the result's fsEventsSinceId.
        services.currentEventId = [] { return uint64_t{77}; };
        services.bootVolume = [] { return volumeAt("/", "Main Disk", 500 * MB, 200 * MB, true); };
        services.mountedVolumes = [this] { return volumes; };
        services.deviceInfo = [] { return DeviceInfo{"Disk Model", 500 * MB, "NVMe", "Verified", true, "S1"}; };
        // Reports 1 byte only when the index it receives contains "/", which shows whether it was
        // handed the walk's size index.
        services.installedApps = [](const SizeIndex& index) {
            return std::vector<InstalledApp>{{FileURL("/app"), "App", index.count("/") ? 1 : 0}};
        };
        services.trashBytes = [] { return int64_t{4321}; };
        services.computerName = [] { return std::string("ann's desktop"); };
    }

    // Two external volumes when the machine has a second file system to put them on.
    bool addExternalVolumes(int64_t firstBytes, int64_t secondBytes) {
        // Gives up when either folder is missing or /dev/shm shares a device with the test folder.
        // A volume on the scan's own file system is never walked, as a later test checks.
        if (external1.path().empty() || external2.path().empty() ||
            deviceOf(external1.path()) == deviceOf(folder.path()))
            return false;
        file(external1.path() + "/movie.mkv", firstBytes);
        file(external2.path() + "/data.bin", secondBytes);
        // Backup reports more free than total space, which the result clamps to 0 used. Stick's
        // 100 MB total less 10 MB free gives 90 MB used.
        volumes.push_back(volumeAt(external1.path(), "Backup", 100 * MB, 300 * MB, false));
        volumes.push_back(volumeAt(external2.path(), "Stick", 100 * MB, 10 * MB, false));
        return true;
    }

    ScanResult run(std::vector<Stage>* stages = nullptr, std::stop_token stop = {}) {
        auto progress = [&](const ScanProgress& p) {
            // Only reports with an empty path are kept. Mid-walk reports name a folder and would
            // make the stage list vary.
            if (stages && p.currentPath.empty()) stages->push_back({p.stage, p.fraction});
        };
        return performFullScan(scanner(), services, false, progress, {}, stop);
    }

    ScanServices services;
    // By default the root volume is the only one mounted, matching bootVolume.
    std::vector<VolumeInfo> volumes{volumeAt("/", "Main Disk", 500 * MB, 200 * MB, true)};
    OtherFileSystemFolder external1, external2;
};

TEST_F(FullScan, ABootVolumeAloneIsTheTree) {
    const int64_t report = file(home + "/Documents/report.pdf", 210 * MB);
    const int64_t tool = file(root + "/opt/tool", 2 * MB);
    ScanResult result = run();
    EXPECT_EQ(result.tree->id, "/");
    EXPECT_EQ(result.tree->name, "Main Disk");
    EXPECT_EQ(result.tree->bytes, report + tool);
    EXPECT_EQ(result.measuredBytes, report + tool);
    ASSERT_EQ(result.volumeRoots.size(), 1u);
    EXPECT_EQ(result.volumeRoots[0].id, "/");
    EXPECT_EQ(result.volumeRoots[0].name, "Main Disk");
    // Used is total less free: 500 MB minus 200 MB gives 300 MB.
    EXPECT_EQ(result.volumeRoots[0].used, 300 * MB);
    EXPECT_EQ(result.volumeRoots[0].measuredBytes, report + tool);
    EXPECT_EQ(result.volume.name, "Main Disk");
    EXPECT_EQ(result.device.model, "Disk Model");
    EXPECT_EQ(result.fsEventsSinceId, 77u);
    EXPECT_EQ(result.trashBytes, 4321);
    ASSERT_EQ(result.apps.size(), 1u);
    EXPECT_EQ(result.apps[0].bytes, 1);  // handed the walk's size index
    ASSERT_EQ(result.largeFiles.size(), 1u);
    EXPECT_EQ(result.largeFiles[0].url.path, home + "/Documents/report.pdf");
    EXPECT_EQ(result.sizeIndex.at("/"), report + tool);
    EXPECT_FALSE(result.categories.empty());
    EXPECT_GE(result.fullScannedAt, result.scannedAt);
    // fullScannedAt comes no earlier than scannedAt and less than one second after it.
    EXPECT_LT(result.fullScannedAt.since(result.scannedAt), 1.0);
}

TEST_F(FullScan, OtherVolumesJoinUnderTheComputersName) {
    const int64_t home1 = file(home + "/big.iso", 220 * MB);
    if (!addExternalVolumes(230 * MB, 10 * MB)) GTEST_SKIP() << "no second file system for an external volume";
    std::vector<Stage> stages;
    ScanResult result = run(&stages);

    // Once other volumes join, the root has an empty id and is named after the computer. Its
    // children are sorted by bytes: Backup at 230 MB, the boot tree at about 220 MB, then Stick at
    // 10 MB.
    EXPECT_EQ(result.tree->id, "");
    EXPECT_EQ(result.tree->name, "ann's desktop");
    ASSERT_TRUE(result.tree->children);
    ASSERT_EQ(result.tree->children->size(), 3u);
    const auto& children = *result.tree->children;
    EXPECT_EQ(children[0]->id, external1.path());  // largest first
    EXPECT_EQ(children[0]->name, "Backup");
    EXPECT_EQ(children[1]->id, "/");
    EXPECT_EQ(children[2]->id, external2.path());
    EXPECT_EQ(result.tree->bytes, children[0]->bytes + children[1]->bytes + children[2]->bytes);
    EXPECT_EQ(result.tree->fileCount, 3);
    // measuredBytes and the size index cover only the boot volume's walk.
    EXPECT_EQ(result.measuredBytes, home1);  // the boot tree only
    EXPECT_EQ(result.sizeIndex.at("/"), home1);

    ASSERT_EQ(result.volumeRoots.size(), 3u);
    EXPECT_EQ(result.volumeRoots[1].id, external1.path());
    EXPECT_EQ(result.volumeRoots[1].used, 0);  // more free than total
    EXPECT_EQ(result.volumeRoots[2].used, 90 * MB);
    EXPECT_EQ(result.volumeRoots[2].measuredBytes, children[2]->bytes);

    std::vector<int64_t> largeSizes;
    for (const auto& f : result.largeFiles) largeSizes.push_back(f.bytes);
    EXPECT_EQ(largeSizes, (std::vector<int64_t>{children[0]->bytes, home1}));  // 10 MB is not large

    // The walk's own Finished report at 1 comes before the later stages at 0.8, 0.9 and 0.97, so
    // fractions are not monotonic across the scan. Each extra volume adds a "Scanning" stage at
    // 0.98.
    const std::vector<Stage> expected{
        {"Reading volumes", 0},    {"Walking the filesystem", 0},  {"Finished", 1},
        {"Measuring caches", 0.8}, {"Reading applications", 0.9},  {"Reading snapshots", 0.97},
        {"Scanning Backup", 0.98}, {"Scanning Stick", 0.98},
    };
    EXPECT_EQ(stages, expected);
}

// Four volumes must be skipped. One sits on the test folder's device, one holds the home scan
// root, one is tmpfs, and one's path does not exist.
TEST_F(FullScan, NeverWalksAVolumeHoldingAScanRootAPseudoOneOrOneThatIsGone) {
    file(home + "/a.bin", 3 * MB);
    makeFolder(folder / "same-disk");
    volumes.push_back(volumeAt(folder / "same-disk", "Same Disk", 10 * MB, 1 * MB, false));
    volumes.push_back(volumeAt(home, "Home Partition", 10 * MB, 1 * MB, false));
    VolumeInfo pseudo = volumeAt("/dev/shm", "Shared Memory", 10 * MB, 1 * MB, false);
    pseudo.format = "tmpfs";
    volumes.push_back(pseudo);
    volumes.push_back(volumeAt(folder / "ejected", "Ejected", 10 * MB, 1 * MB, false));
    std::vector<Stage> stages;
    ScanResult result = run(&stages);
    EXPECT_EQ(result.tree->id, "/");
    EXPECT_EQ(result.volumeRoots.size(), 1u);
    EXPECT_EQ(result.volumes.size(), 5u);  // every volume is still listed
    for (const Stage& s : stages) EXPECT_EQ(s.stage.find("Scanning"), std::string::npos) << s.stage;
}

TEST_F(FullScan, WithoutAnyVolumeTheResultKeepsThePlaceholderVolume) {
    services.bootVolume = {};
    volumes.clear();
    ScanResult result = run();
    // With no boot volume and no mounted volume, ScanResult::empty's placeholder volume stays,
    // with path "/" and 0 bytes used.
    EXPECT_EQ(result.volume.name, "\u2014");
    EXPECT_EQ(result.volume.url.path, "/");
    EXPECT_EQ(result.tree->name, "\u2014");
    EXPECT_EQ(result.volumeRoots.at(0).used, 0);

    // Without a boot volume, the first mounted one is the scan's volume.
    volumes.push_back(volumeAt("/", "First", 10, 5, true));
    result = run();
    EXPECT_EQ(result.volume.name, "First");
    EXPECT_EQ(result.tree->name, "First");
}

TEST_F(FullScan, CancellationBetweenStagesEndsTheScan) {
    // For each stage, the stop is requested on that stage's own report. performFullScan must then
    // throw without sending any later stage report.
    for (std::string stage : {"Walking the filesystem", "Measuring caches", "Reading applications"}) {
        SCOPED_TRACE(stage);
        std::stop_source source;
        int afterStop = 0;
        auto progress = [&](const ScanProgress& p) {
            if (source.stop_requested() && p.currentPath.empty()) ++afterStop;
            if (p.stage == stage) source.request_stop();
        };
        EXPECT_THROW(performFullScan(scanner(), services, false, progress, {}, source.get_token()), CancellationError);
        EXPECT_EQ(afterStop, 0);  // nothing after the stage that saw the stop
    }
}

TEST_F(FullScan, ExclusionsChangedDuringTheScanLeaveTheTreeAndTheCachesAgreeing) {
    const std::string cache = home + "/.cache";
    const int64_t report = file(home + "/report.pdf", 1 * MB);
    const int64_t blob = file(cache + "/tool/blob.bin", 3 * MB);
    const struct {
        const char* what;
        std::vector<std::string> atStart, meanwhile;
        bool cacheScanned;
    } cases[] = {
        {"excluded after the walk", {}, {"~/.cache"}, true},
        {"no longer excluded after the walk", {"~/.cache/"}, {}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        settings.set("excludedPaths", c.atStart);
        int changed = 0;
        // The walk has ended and the cleanable locations are next.
        auto progress = [&](const ScanProgress& p) {
            if (p.stage != "Measuring caches") return;
            settings.set("excludedPaths", c.meanwhile);
            ++changed;
        };
        ScanResult result = performFullScan(scanner(), services, false, progress, {});
        ASSERT_EQ(changed, 1);
        EXPECT_EQ(result.tree->bytes, c.cacheScanned ? report + blob : report);
        int64_t cacheItemBytes = 0;
        // cacheItemBytes stays 0 when no temporary item lists the cache folder.
        for (const TempItem& item : result.temporaryItems)
            for (const FileURL& url : item.urls)
                if (url.path == cache) cacheItemBytes = item.bytes;
        EXPECT_EQ(cacheItemBytes, c.cacheScanned ? blob : 0);
    }
}

TEST_F(FullScan, PartialTreesArriveWhileTheBootVolumeIsWalked) {
    file(home + "/a.bin", 1 * MB);
    file(root + "/usr/b.bin", 1 * MB);
    std::vector<NodePtr> partials;
    performFullScan(scanner(), services, false, {}, [&](const NodePtr& tree) { partials.push_back(tree); });
    ASSERT_FALSE(partials.empty());
    // Even partial trees carry the boot volume's name and the "/" id.
    EXPECT_EQ(partials.back()->id, "/");
    EXPECT_EQ(partials.back()->name, "Main Disk");
}

// The boot volume only names the tree's root: the walk starts without it,
// and the partial trees it sends meanwhile wait for the name.
TEST_F(FullScan, TheWalkStartsBeforeTheBootVolumeIsRead) {
    file(home + "/a.bin", 1 * MB);
    std::mutex mutex;
    std::condition_variable walking;
    bool walkStarted = false;
    auto progress = [&](const ScanProgress& p) {
        if (p.stage != "Walking the filesystem") return;
        std::lock_guard lock(mutex);
        walkStarted = true;
        walking.notify_all();
    };
    bool readAfterTheWalkStarted = false;
    services.bootVolume = [&] {
        std::unique_lock lock(mutex);
        // bootVolume blocks until the walk's stage report arrives, for up to 30 seconds. The
        // result is true only if the walk started first, so a scan that read the volume before
        // walking would wait out the timeout and fail.
        readAfterTheWalkStarted = walking.wait_for(lock, std::chrono::seconds(30), [&] { return walkStarted; });
        return volumeAt("/", "Main Disk", 500 * MB, 200 * MB, true);
    };
    std::vector<std::string> partialNames;
    ScanResult result = performFullScan(scanner(), services, false, progress,
                                        [&](const NodePtr& tree) { partialNames.push_back(std::string(tree->name)); });
    EXPECT_TRUE(readAfterTheWalkStarted);
    EXPECT_EQ(result.tree->name, "Main Disk");
    EXPECT_EQ(result.volume.name, "Main Disk");
    ASSERT_FALSE(partialNames.empty());
    // Partial trees sent before the name was read are held back until they can carry it.
    for (const std::string& name : partialNames) EXPECT_EQ(name, "Main Disk");

    // A reading that fails ends the scan with its error, also when a partial
    // tree is waiting for the name.
    services.bootVolume = []() -> std::optional<VolumeInfo> { throw std::runtime_error("no volume"); };
    EXPECT_THROW(performFullScan(scanner(), services, false, {}, [](const NodePtr&) {}), std::runtime_error);
    EXPECT_THROW(performFullScan(scanner(), services, false, {}, {}), std::runtime_error);
}

TEST_F(FullScan, LowPriorityHoldsForTheScanOnlyAndIsRestored) {
    const std::optional<int> before = currentThreadIoPriority();
    // The test is skipped where the calling thread's priority cannot be read.
    if (!before) GTEST_SKIP() << "the kernel does not report I/O priorities";
    for (bool low : {true, false}) {
        std::optional<int> during, readingBesideTheWalk;
        auto progress = [&](const ScanProgress& p) {
            if (p.stage == "Measuring caches") during = currentThreadIoPriority();
        };
        // The device is read on another thread while the walk runs.
        services.deviceInfo = [&] {
            readingBesideTheWalk = currentThreadIoPriority();
            return DeviceInfo{};
        };
        performFullScan(scanner(), services, low, progress, {});
        // With low set, the priority is lowIoPriority during the caches stage and on the thread
        // reading the device. Without it, the priority is unchanged.
        EXPECT_EQ(during, low ? std::optional<int>(lowIoPriority()) : before) << low;
        EXPECT_EQ(readingBesideTheWalk, low ? std::optional<int>(lowIoPriority()) : before) << low;
        // After either run, the calling thread's priority is back to what it was before.
        EXPECT_EQ(currentThreadIoPriority(), before) << low;
    }
}

// The placeholder tree is a "/" leaf with no children list and no modified date. Both dates are
// distantPast and the serial is empty.
TEST(ScanResultEmpty, IsThePlaceholder) {
    ScanResult empty = ScanResult::empty();
    EXPECT_EQ(empty.volume.url.path, "/");
    EXPECT_EQ(empty.volume.name, "\u2014");
    EXPECT_EQ(empty.volume.format, "\u2014");
    EXPECT_TRUE(empty.volume.isInternal);
    EXPECT_TRUE(empty.volume.isBoot);
    EXPECT_FALSE(empty.volume.isReadOnly);
    EXPECT_EQ(empty.device.model, "\u2014");
    EXPECT_EQ(empty.device.protocolName, "\u2014");
    EXPECT_EQ(empty.device.smartStatus, "\u2014");
    EXPECT_TRUE(empty.device.isSSD);
    EXPECT_EQ(empty.device.serial, "");
    ASSERT_TRUE(empty.tree);
    EXPECT_EQ(empty.tree->id, "/");
    EXPECT_EQ(empty.tree->name, "\u2014");
    EXPECT_FALSE(empty.tree->children);
    EXPECT_FALSE(empty.tree->modified);
    EXPECT_EQ(empty.scannedAt, Date::distantPast());
    EXPECT_EQ(empty.fullScannedAt, Date::distantPast());
    EXPECT_EQ(empty.fsEventsSinceId, 0u);
    EXPECT_TRUE(empty.volumeRoots.empty());
}

TEST(ComputerName, PrettyHostNameOfMachineInfo) {
    const std::pair<const char*, std::optional<std::string>> cases[] = {
        {"PRETTY_HOSTNAME=\"Ann's Laptop\"\n", "Ann's Laptop"},
        {"CHASSIS=laptop\nPRETTY_HOSTNAME='Büro \"PC\"'\nDEPLOYMENT=x\n", "Büro \"PC\""},
        {"PRETTY_HOSTNAME=plain\r\n", "plain"},
        {"PRETTY_HOSTNAME=\"a \\\"b\\\"\"", "a \"b\""},
        {"PRETTY_HOSTNAME=\"\"\n", std::nullopt},
        {"# PRETTY_HOSTNAME=x\nICON_NAME=computer\n", std::nullopt},
        {"", std::nullopt},
    };
    // The parsing rules these cases check: quotes around the value are removed, backslash escapes
    // inside double quotes are resolved, and a CRLF ending is tolerated. Other keys are ignored, a
    // commented line does not count, and an empty value or no key gives nullopt.
    for (const auto& [text, expected] : cases) EXPECT_EQ(prettyHostName(text), expected) << text;
}

TEST(ComputerName, FallsBackToTheHostName) {
    spanwell::testing::TemporaryFolder root;
    char host[HOST_NAME_MAX + 1] = {};
    // gethostname is given one byte less than the buffer, so the zeroed last byte keeps the name
    // terminated.
    ASSERT_EQ(::gethostname(host, sizeof host - 1), 0);
    if (host[0] != '\0') EXPECT_EQ(computerName(root.path()), host);  // no machine-info there
    else EXPECT_EQ(computerName(root.path()), localized("This Mac"));
    ::mkdir((root / "etc").c_str(), 0755);
    // Once root/etc/machine-info exists, its pretty host name wins over the system host name.
    spanwell::testing::writeTestFile(root / "etc/machine-info", "PRETTY_HOSTNAME=\"Kitchen PC\"\n");
    EXPECT_EQ(computerName(root.path()), "Kitchen PC");
}
