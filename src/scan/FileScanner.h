#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <stop_token>
#include <string>
#include <utility>
#include <vector>

#include "model/DirectoryNode.h"
#include "base/FileURL.h"
#include "model/ScanRecords.h"
#include "platform/Layout.h"
#include "platform/Settings.h"
#include "scan/ScanProgress.h"
#include "scan/ScanResult.h"
#include "scan/TreeWalk.h"
#include "scan/WalkCounters.h"
#include "scan/WalkResult.h"

namespace spanwell {

// The result of walking one volume: its walks merged, the files with several
// links where each is counted, and what the scanner reads from them.
struct FileTreeResult : WalkResult {
    std::vector<StorageCategory> categories;
    int64_t peakFootprint = 0;  // the largest footprint sampled (every 512 folders)
};

// Walks folder trees and measures them: the scan roots of a full scan, another
// volume, or one changed folder. Each call makes its own counters, so walks
// may run at once on different threads; each runs wholly on its caller's
// thread, and its callbacks are called there.
//
// Every call throws CancellationError once `stop` is triggered (tested at
// every folder) and ScanError when the memory budget is exceeded.
class FileScanner {
public:
    using Counters = WalkCounters;
    using Throttle = WalkThrottle;

    using ProgressCallback = std::function<void(const ScanProgress&)>;
    using PartialTreeCallback = std::function<void(const NodePtr&)>;

    // The per-application folders whose sizes the walk should also keep in
    // the size index (the installed applications and their support places).
    using ApplicationPaths = std::function<PathSet(const Layout&)>;

    FileScanner(Layout layout, Settings& settings, ApplicationPaths applicationPaths = {});

    // The threads each walk uses (WalkContext::threads; 0, the default: one
    // per processor the process may use, at most walkThreadLimit).
    void setWalkThreads(unsigned threads) { walkThreads_ = threads; }

    // Walks the scan roots of the layout (or `roots`) into one tree with the
    // id "/" named `displayName`, sending partial trees while it runs, and
    // stores the folder count in setting::lastDirectoryCount when it finishes.
    // `excluded`: the excluded folders as the caller read them for its whole
    // scan; without it, excludedPaths() as they are now.
    FileTreeResult scan(const PathSet& excluded, const std::string& displayName,
                        const std::optional<std::vector<FileURL>>& roots, int64_t memoryBudget, int64_t checkInterval,
                        const ProgressCallback& progress, const PartialTreeCallback& partialTree,
                        std::stop_token stop = {}) const;
    FileTreeResult scan(const std::string& displayName, const std::optional<std::vector<FileURL>>& roots,
                        int64_t memoryBudget, int64_t checkInterval, const ProgressCallback& progress,
                        const PartialTreeCallback& partialTree, std::stop_token stop = {}) const {
        return scan(excludedPaths(), displayName, roots, memoryBudget, checkInterval, progress, partialTree,
                    std::move(stop));
    }

    // Walks another volume; the tree's root is named `displayName`. `excluded`
    // as for scan().
    FileTreeResult measure(const PathSet& excluded, const std::string& volumePath, const std::string& displayName,
                           const ProgressCallback& progress, std::stop_token stop = {}) const;
    FileTreeResult measure(const std::string& volumePath, const std::string& displayName,
                           const ProgressCallback& progress, std::stop_token stop = {}) const {
        return measure(excludedPaths(), volumePath, displayName, progress, std::move(stop));
    }

    // What a refresh reads before it walks: made once, it serves every folder
    // of one incremental refresh.
    struct RefreshSetup {
        PathSet excluded;
        PathSet sizeIndexPaths;
        std::vector<std::string> roots;        // the scan roots that exist, in order
        std::vector<std::string> volumeRoots;  // the tops of the other volumes the scan walked
        std::vector<std::string> walkedRoots;  // the roots a full scan walks: those not excluded
        std::vector<FileIdentity> walkedRootFolders;  // the folder at each of them

        // The deepest scan root or volume root that holds `path`, or null.
        const std::string* topHolding(const std::string& path) const;
        // The folders a full scan's walk of the top holding `path` leaves out
        // as the tops of its other walks (WalkContext::otherTops).
        std::vector<FileIdentity> otherTops(const std::string& path) const;
    };
    // `volumeRoots`: the paths of the other volumes a full scan walked.
    RefreshSetup refreshSetup(std::vector<std::string> volumeRoots = {}) const;

    // Walks one folder again, even when it is itself excluded, as the full
    // scan walked it: the folder is opened from the top holding it (see
    // RefreshSetup::topHolding) without following a link or entering another
    // mount on the way, and the walk stays on that top's file system. A
    // folder that cannot be reached so is an unreadable empty folder. A
    // file that `counted` (the scan's hard-link record) counts outside the
    // folder counts 0 in it. The result's large files are in walk order, and
    // its hard links are those the folder counts.
    WalkResult refresh(const std::string& folderPath, const RefreshSetup& setup, std::stop_token stop = {},
                       const std::vector<CountedLink>& counted = {}) const;

    // The folder a refresh of `folderPath` walks so that the result is the
    // full scan's: the folder itself when it can be reached as refresh()
    // reaches it, else the nearest folder above it that can (at most the
    // top holding it), whose walk then leaves it out, as the full scan does
    // with a link or another mount. A folder outside every top is kept.
    static std::string reachableFolder(const std::string& folderPath, const RefreshSetup& setup);
    WalkResult refresh(const std::string& folderPath, std::stop_token stop = {}) const {
        return refresh(folderPath, refreshSetup(), std::move(stop));
    }

    const Layout& layout() const { return layout_; }
    Settings& settings() const { return settings_; }

    // The budget and interval that measure() and refresh() use, and the driver passes to scan().
    static constexpr int64_t defaultMemoryBudget = 1'200'000'000;
    static constexpr int64_t defaultCheckInterval = 512;

    // The user's excluded folders (setting::excludedPaths, expanded), as they
    // are now. A scan made of several walks reads them once and hands the
    // set to each, so that a change made meanwhile cannot split it.
    PathSet excludedPaths() const;

private:
    PathSet indexPaths() const;

    Layout layout_;
    Settings& settings_;
    ApplicationPaths applicationPaths_;
    unsigned walkThreads_ = 0;
};

}  // namespace spanwell
