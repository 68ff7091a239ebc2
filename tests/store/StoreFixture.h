#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <map>
#include <ostream>
#include <memory>
#include <optional>
#include <set>
#include <stop_token>
#include <string>
#include <vector>

#include "kit/Executors.h"
#include "platform/Settings.h"
#include "store/OstrelStore.h"
#include "store/StorePorts.h"
#include "support/TemporaryFolder.h"

namespace spanwell {

inline void PrintTo(const PendingSummaryRow& row, std::ostream* out) {
    *out << "{" << row.name << ", " << row.detail << ", " << row.bytes << "}";
}

}  // namespace spanwell

namespace spanwell::testing {

// The bytes of the plan's line named `name`; nothing when the plan has none.
inline std::optional<int64_t> planLineBytes(const OstrelStore& store, const std::string& name) {
    for (const PlanItem& item : store.plan.get())
        if (item.name == name) return item.bytes;
    return std::nullopt;
}

// A store on a manual executor and manual workers whose ports are scripted
// by the test. Everything the store says (events, breadcrumbs, error reports,
// console lines) and does outside itself (saves, history records), and the
// changes of the fields a test watches, land in one transcript in order.
class StoreFixture : public ::testing::Test {
protected:
    using ScanScript = std::function<ScanResult(const StorePorts::Progress&, const StorePorts::PartialTree&,
                                                std::stop_token)>;
    using RefreshScript = std::function<ScanResult(const ScanResult& old, const std::set<std::string>& changed,
                                                   uint64_t newEventId, std::stop_token)>;
    using DuplicateScript = std::function<std::vector<DuplicateGroup>(const StorePorts::Progress&, std::stop_token)>;
    using CleanupScript = std::function<CleanupOutcome(const std::vector<PlanAction>&, const CleanupToken&, bool useTrash,
                                                       const Cleaner::Progress&)>;

    StoreFixture();

    // The scripted ports; a test may change them before makeStore().
    StorePorts ports();
    std::shared_ptr<OstrelStore> makeStore();

    // Records the changes of the scan-driving fields: scanState, duplicateState and scan.
    void watch(const OstrelStore& store);
    // Records the writes of cleanupPhase, lastOutcome, finishedCleanup and lastFreedOnDisk.
    void watchCleanup(const OstrelStore& store);
    // Records the changes of cleanupStage and cleanupProgress.
    void watchCleanupProgress(const OstrelStore& store);

    // Runs the main executor's jobs and the workers' jobs until both are idle.
    void settle();
    // The transcript so far, which is then cleared.
    std::vector<std::string> take();

    // A result of `files` files: a tree "/" holding one folder per file under
    // the home folder, a volume of 1,000,000,000 bytes with 600,000,000 free,
    // one cleanable location that is "Safe" and one that is not.
    ScanResult result(int64_t files) const;
    // result(3) with what cleanups remove: two large files; cleanable
    // locations that nest ("Application caches" is ~/.cache, whose size-index
    // figure holds "Browser caches" and "Thumbnails" inside it), one beside
    // them and one with no place; two applications; three local snapshots,
    // one of them from the last day.
    ScanResult cleanupScan() const;
    // A group of `copies` copies of `eachBytes` bytes, the first the keeper.
    static DuplicateGroup group(std::string id, int64_t eachBytes, size_t copies);

    // "running STAGE", "failed MESSAGE", "idle" or "cancelled".
    static std::string describe(const ScanState& state);
    // "items=I bytes=B failures=[A,B] cancelled=true|false".
    static std::string describe(const CleanupOutcome& outcome);
    // The case and the paths of each action, one text each: "trash /a /b", "deleteContents /c", "thinSnapshots".
    static std::vector<std::string> describe(const std::vector<PlanAction>& actions);

    TemporaryFolder folder;
    std::string home = folder / "home";
    Settings settings{folder / "settings.json"};
    ManualExecutor main;
    ManualWorkers workers;
    std::vector<std::string> transcript;

    // What the ports answer.
    ScanScript scanScript;        // default: result(3)
    RefreshScript refreshScript;  // default: the old result with a fresh event id
    DuplicateScript duplicateScript;  // default: no groups
    std::optional<ScanResult> savedScan;
    std::vector<HistorySample> storedHistory;
    std::optional<VolumeInfo> bootVolume;
    SystemSample sample;
    Date now = Date::fromUnix(1'700'000'000);
    std::vector<std::string> rootPaths;  // default: the home folder
    // The cleaner: by default each item (and a thinning) is one step that
    // succeeds with 1,000 bytes, the token read before each, lines as the
    // Cleaner words them, and each item, or folder emptied, named among
    // the outcome's removed ones; `afterCleanupStep` is told each step done.
    CleanupScript cleanupScript;
    std::function<void(size_t step)> afterCleanupStep;
    CleanupOutcome trashEmptying{3'000, 3, {}, false, false};
    bool trashMoveSucceeds = true;
    // What a browse removal's outcome lists when it fails (default: the item's path).
    std::optional<std::string> trashMoveFailure;
    int64_t trashSize = 0;
    std::vector<Snapshot> snapshotList;
    std::map<std::string, std::vector<FileURL>> leftovers;  // by application path; default: the application alone
    std::vector<LoginItem> loginItemList;
    bool loginSwitchSucceeds = true;

    // What the ports were given.
    std::stop_token lastStop;  // of the last long job's worker
    std::optional<bool> lastLowPriority;
    bool lastScanHadPartialTrees = false;
    std::vector<ScanResult> saves;
    std::vector<HistorySample> recorded;
    // What the cleaner was given, run by run.
    struct CleanupCall {
        std::vector<PlanAction> actions;
        std::vector<StagedItem> items;
        bool useTrash = false;
        const CleanupToken* token = nullptr;
    };
    std::vector<CleanupCall> cleanups;
    // The pending change replay, answered by the test.
    std::function<void(ChangeWatcher::Changes)> replayAnswer;
    std::vector<std::string> replayRoots;
    uint64_t replaySince = 0;
};

}  // namespace spanwell::testing
