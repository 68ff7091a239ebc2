#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <set>
#include <stop_token>
#include <string>
#include <utility>
#include <vector>

#include "base/Date.h"
#include "model/DirectoryNode.h"
#include "model/HistoryRecords.h"
#include "model/PlanRecords.h"
#include "model/ScanRecords.h"
#include "platform/Layout.h"
#include "platform/Settings.h"
#include "scan/ChangeWatcher.h"
#include "scan/ScanProgress.h"
#include "scan/ScanResult.h"
#include "services/AnalyticsClient.h"
#include "services/Cleaner.h"
#include "services/CleanupOutcome.h"
#include "services/SystemSample.h"
#include "services/ListedItem.h"

namespace spanwell {

// Event properties in the order the store names them.
using EventProperties = std::vector<std::pair<std::string, AnalyticsValue>>;

// Where the store reports: analytics events, log breadcrumbs and error
// reports, and console lines. Called on the main executor.
struct StoreOutput {
    std::function<void(const std::string& event, const EventProperties& properties)> capture;
    std::function<void(const std::string& body, LogLevel level, const EventProperties& attributes)> log;
    std::function<void(const AnalyticsError& error, const EventProperties& properties)> captureException;
    std::function<void(const std::string& line)> console;
};

// Everything the store reaches outside itself, so that tests can stand in for
// the system. The ports marked "Worker" run on worker threads and must not
// touch the store; every other port is called on the main executor unless
// it says otherwise.
struct StorePorts {
    using Progress = std::function<void(const ScanProgress&)>;
    using PartialTree = std::function<void(const NodePtr&)>;

    // The places the plan builder reads, and the home folder that searches show as "~".
    Layout layout;
    // The low-priority scan setting and the schedule; never null.
    Settings* settings = nullptr;
    // The wall clock, for dates that are stored or compared with stored ones.
    std::function<Date()> now;

    // Worker: performFullScan. Throws CancellationError, ScanError or another error.
    std::function<ScanResult(bool lowPriority, const Progress& progress, const PartialTree& partialTree,
                             std::stop_token stop)>
        fullScan;
    // The paths of the existing scan roots, in order.
    std::function<std::vector<std::string>()> scanRootPaths;
    // Replays the changes below `roots` since `sinceId` and answers once, on any thread.
    std::function<void(std::function<void(ChangeWatcher::Changes)> answer, const std::vector<std::string>& roots,
                       uint64_t sinceId)>
        collectChanges;
    // Worker: applyIncrementalChanges. Throws CancellationError or another error.
    std::function<ScanResult(const ScanResult& old, const std::set<std::string>& changed, uint64_t newEventId,
                             bool lowPriority, std::stop_token stop)>
        refresh;
    // Worker: the duplicate search of the home folders. Throws CancellationError.
    std::function<std::vector<DuplicateGroup>(bool lowPriority, const Progress& progress, std::stop_token stop)>
        findDuplicates;

    // The live monitor's latest reading.
    std::function<SystemSample()> latestSample;
    std::function<std::optional<VolumeInfo>()> bootVolume;
    // The saved scan, when there is a usable one.
    std::function<std::optional<ScanResult>()> loadSnapshot;
    // Queues a background save of this copy of the scan; later saves win.
    std::function<void(ScanResult)> saveSnapshot;
    // The history, oldest first; empty when there is none.
    std::function<std::vector<HistorySample>()> readHistory;
    // Records a sample and returns the history now kept, oldest first.
    std::function<std::vector<HistorySample>(const HistorySample&)> recordHistory;

    // Worker: runs the actions of a cleanup over the items the store staged
    // for them (Cleaner::run); with `useTrash` false the items of `trash`
    // actions are deleted directly.
    std::function<CleanupOutcome(const std::vector<PlanAction>& actions, const std::vector<StagedItem>& items,
                                 const CleanupToken& token, bool useTrash, const Cleaner::Progress& progress)>
        cleanup;
    // Worker: empties the Trash.
    std::function<CleanupOutcome()> emptyTrash;
    // Worker: moves one browsed item to the Trash as a cleanup of that item
    // alone; its outcome names it among the removed items when it went.
    std::function<CleanupOutcome(const StagedItem& item)> moveToTrash;
    // What a path holds now, as a list records it (listedNow); read when an
    // application's leftovers are staged.
    std::function<std::optional<ListedItem>(const std::string& path)> readItem;
    // Worker: whether each of `roots` that exists can be listed.
    std::function<bool(const std::vector<std::string>& roots)> rootsReadable;
    // Any thread: the allocated bytes in the Trash.
    std::function<int64_t()> trashBytes;
    // Worker: the local snapshots, newest first.
    std::function<std::vector<Snapshot>()> localSnapshots;
    // An application's own URL, then its leftovers that exist now.
    std::function<std::vector<FileURL>(const FileURL& app)> leftoverURLs;
    // The login items as the system has them now.
    std::function<std::vector<LoginItem>()> loginItems;
    // Switches a login item on or off; false when that failed.
    std::function<bool(bool enabled, const std::string& label)> setLoginItemEnabled;
    // Shows the item in the file manager; the desktop application provides it.
    std::function<void(const FileURL& item)> reveal;

    StoreOutput output;
};

}  // namespace spanwell
