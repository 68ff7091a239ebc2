#pragma once

#include <chrono>
#include <cstdint>
#include <deque>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <unordered_set>
#include <vector>

#include "kit/EarlyWork.h"
#include "kit/Executors.h"
#include "kit/Field.h"
#include "kit/Task.h"
#include "model/AgeFilter.h"
#include "model/AppearancePreference.h"
#include "model/HistoryRecords.h"
#include "model/Navigation.h"
#include "model/PlanRecords.h"
#include "scan/ScanResult.h"
#include "services/CleanupOutcome.h"
#include "services/LiveMonitor.h"
#include "services/RemovalReason.h"
#include "store/StagedItems.h"
#include "store/StorePorts.h"
#include "store/StoreStates.h"

namespace spanwell {

// The one observable object between the engine and the screens: the scan on
// show, the plan, the selections and the states of the long jobs, and the
// operations that start and stop them. It lives on its main executor: every
// field is read and written there, and every operation runs there. Long jobs
// run on workers that see only copies and hand their results back by value;
// their tasks hold the store weakly and apply nothing once it is gone.
//
// The fields are public and follow their change rule (Field<T>): writing one
// is how screens change a selection, the search text or the screen. Derived
// values are computed on each read; each notes the fields it reads, which
// are the fields an observer of it must watch.
//
// Files: OstrelStore.cpp (life, small helpers, applying a scan),
// FullScanDriving.cpp, RefreshDriving.cpp, DuplicateSearch.cpp, DerivedLists.cpp,
// BrowseRemoval.cpp, CleanupStaging.cpp, CleanupRun.cpp, CleanupApplying.cpp,
// AutomaticCleanup.cpp.
class OstrelStore : public std::enable_shared_from_this<OstrelStore> {
public:
    // Builds the store with its initial values and reads the history.
    // `monitor` is kept for the screens; the store reads samples through the ports.
    static std::shared_ptr<OstrelStore> create(MainExecutor& main, WorkerExecutor& workers, StorePorts ports,
                                               std::shared_ptr<LiveMonitor> monitor = nullptr);
    OstrelStore(const OstrelStore&) = delete;
    OstrelStore& operator=(const OstrelStore&) = delete;

    // ---- Fields, with their change rule (onChange unless noted) ----

    Field<ScanResult, Notify::everyWrite> scan{ScanResult::empty()};
    Field<std::vector<DuplicateGroup>, Notify::everyWrite> duplicates;
    Field<std::vector<HistorySample>, Notify::everyWrite> history;  // oldest first
    Field<std::vector<PlanItem>, Notify::everyWrite> plan;
    Field<ScanState> scanState;       // the full scan or refresh
    Field<ScanState> duplicateState;  // never failed or cancelled
    Field<bool> hasScanned{false};    // never goes back to false
    Field<bool> isShowingSnapshot{false};
    Field<int64_t> healthScore{0};
    Field<std::optional<CleanupOutcome>, Notify::everyWrite> lastOutcome;
    Field<std::optional<int64_t>> lastFreedOnDisk;
    Field<std::optional<int64_t>> freeBeforeCleanup;
    // A real change also sends "screen_viewed".
    Field<Screen> screen{Screen::dashboard};
    Field<std::string> searchText;
    Field<AppearancePreference> appearance{AppearancePreference::system};  // not saved
    Field<std::unordered_set<UUID>> selectedPlanItems;
    Field<std::unordered_set<FileURL>> selectedLargeFiles;
    Field<std::unordered_set<std::string>> selectedTempItems;  // catalogue row names
    Field<std::unordered_set<FileURL>> selectedApps;
    Field<std::unordered_set<std::string>> expandedDuplicateGroups;
    // Absent means the tree's root.
    Field<std::optional<std::string>> browseSelection{std::optional<std::string>("/")};
    Field<bool> inspectorPresented{true};
    Field<AgeFilter> ageFilter{AgeFilter::sixMonths};
    Field<std::optional<CleanupPhase>> cleanupPhase;  // absent: no cleanup sheet
    Field<double> cleanupProgress{0};
    Field<std::string> cleanupStage;
    // Equal when they name the same task; each keeps its last task after it ended.
    Field<std::optional<TaskHandle>> scanTask;
    Field<std::optional<TaskHandle>> duplicateTask;
    Field<std::optional<TaskHandle>> cleanupTask;
    Field<std::shared_ptr<CleanupToken>, Notify::everyWrite> cleanupToken;
    // Not observed: starts of the running jobs on the main executor's clock, for "duration_ms".
    std::optional<Instant> scanStartedAt;
    std::optional<Instant> duplicatesStartedAt;
    std::optional<Instant> cleanupStartedAt;
    Field<std::vector<PendingSummaryRow>, Notify::everyWrite> pendingSummary;
    Field<std::vector<PlanAction>> stagedActions;
    // Written each time a cleanup run from the sheet or automatically has
    // returned (its outcome, how it ran); never for a browse removal.
    Field<std::optional<FinishedCleanup>, Notify::everyWrite> finishedCleanup;
    // From the start of a cleanup until its worker has returned: a new run
    // waits for it, also after its sheet was closed.
    Field<bool> cleanupWorking{false};
    // The last browse removal that was refused or failed, for the inspector;
    // absent after one that succeeded.
    Field<std::optional<BrowseRemovalFailure>> browseRemovalFailure;
    // Whether every existing folder of the last checkRootsReadable can be
    // listed; absent until its answer arrives.
    Field<std::optional<bool>> rootsReadable;

    const std::shared_ptr<LiveMonitor>& monitor() const { return monitor_; }

    // ---- Small helpers of the scan-driving operations ----

    // The low-priority scan setting: true unless a Boolean false is stored.
    bool lowPriorityScanEnabled() const;
    // Whether the scan schedule asks for a full scan now, counted from `scan`'s last full scan.
    bool isScheduledScanDue(const ScanResult& scan) const;
    // Queues a background save of `copy` (a copy of the scan taken by the caller).
    void saveSnapshot(ScanResult copy) const;
    // Whole milliseconds from `since` to now, halves away from zero; 0 for none.
    int64_t elapsedMilliseconds(std::optional<Instant> since) const;
    // Lets go of `tree` on a worker. Whoever lets go of a tree last frees
    // every node of it no other tree shares, which takes a long moment for a
    // large tree; so the store, and each view that keeps a tree it was shown,
    // hands the one it replaces to this rather than dropping it. A tree
    // without children is let go of at once. The worker starts
    // `releaseHoldOff` later, once the window has drawn what replaced the
    // tree: freeing a large tree gives its pages back, and the address space
    // is locked while they go, so a redraw at that moment takes several frames.
    void releaseOnWorker(NodePtr tree) const;
    static constexpr Duration releaseHoldOff = std::chrono::milliseconds(100);

    // ---- Full scans (FullScanDriving.cpp) ----

    // Does nothing while a scan or refresh runs.
    void startFullScan();
    // Shows `result`: a restored saved scan when `isSnapshot`, else a fresh one
    // (which is saved and recorded in the history).
    void applyScan(ScanResult result, bool isSnapshot);
    // Bytes of the whole plan.
    int64_t reclaimableBytes() const;  // reads plan
    // Whether a history record is being written or waits to be; `history`
    // is set once each write has returned.
    bool isRecordingHistory() const { return historyWriting_; }

    // ---- Launch and refresh (RefreshDriving.cpp) ----

    // Shows the saved scan, then refreshes or replaces it (or stops, when
    // `scanOnLaunch` is off and a saved scan was shown). Acts on its first call only.
    void restoreSnapshot(bool scanOnLaunch);
    // Begins reading the saved scan on a worker, for restoreSnapshot to take:
    // the read overlaps whatever the caller does meanwhile (making the
    // windows). restoreSnapshot then waits for a read that has begun, or
    // reads itself when no worker has taken it up yet. Nothing after the
    // first call, nor once restoreSnapshot was called.
    void prefetchSnapshot();
    // Takes over `begun`, a read of the saved scan begun before the store was
    // made, in place of the one prefetchSnapshot() would begin; restoreSnapshot
    // then shows what it read. Nothing once a read was begun or restoreSnapshot
    // was called.
    void prefetchSnapshot(std::shared_ptr<EarlyWork<std::optional<ScanResult>>> begun);
    // Whether a read of the saved scan was begun and restoreSnapshot has not taken it yet.
    bool hasPrefetchedSnapshot() const { return prefetchedSnapshot_ != nullptr; }
    // Whether the saved scan prefetched for the launch is still being read.
    bool isReadingSnapshot() const { return prefetchedSnapshot_ && !prefetchedSnapshot_->isMade(); }
    // Does nothing while a scan or refresh runs.
    void startIncrementalRefresh(const ScanResult& from);

    // ---- Duplicates and stopping (DuplicateSearch.cpp) ----

    // Does nothing while a search runs.
    void startDuplicateSearch();
    // Bytes held by the extra copies of every group.
    int64_t duplicateBytes() const;  // reads duplicates
    // Stops the scan or refresh and the duplicate search.
    void cancelScan();

    // ---- Derived lists and selections (DerivedLists.cpp) ----

    bool isSearching() const;                                  // searchText
    std::vector<PlanItem> selectedPlan() const;                // plan, selectedPlanItems
    int64_t selectedPlanBytes() const;                         // plan, selectedPlanItems
    std::vector<LargeFile> filteredLargeFiles() const;         // scan, ageFilter, searchText
    int64_t selectedLargeFilesBytes() const;                   // scan, selectedLargeFiles
    std::vector<TempItem> filteredTempItems() const;           // scan, searchText
    int64_t selectedTempItemsBytes() const;                    // scan, selectedTempItems
    int64_t tempItemsBytes() const;                            // scan
    std::vector<InstalledApp> filteredApps() const;            // scan, searchText
    int64_t selectedAppsBytes() const;                         // scan, selectedApps
    std::vector<DuplicateGroup> filteredDuplicates() const;    // duplicates, searchText
    std::vector<Snapshot> filteredSnapshots() const;           // scan, searchText
    std::vector<LoginItem> sortedLoginItems() const;           // scan
    // This system has local snapshots that can be thinned (never on Linux).
    bool canThinSnapshots() const;
    // 1, or below 1/1.15 when the walk counted far more than the volume uses.
    double sizeScale() const;                                  // scan
    // The on-disk bytes of a node of the scan's tree.
    int64_t diskBytes(const DirectoryNode& node) const;        // scan

    // ---- Browsing, removing one browsed item, login items (BrowseRemoval.cpp) ----

    NodePtr browseRoot() const;                     // scan
    // The selected node; the root when the tree does not hold the selection.
    NodePtr selectedBrowseNode() const;             // scan, browseSelection
    // From the root down to the selected node; the root alone when not held.
    std::vector<NodePtr> browsePath() const;        // scan, browseSelection
    // Shows the selected item (the home folder when none) in the file manager.
    void revealBrowseSelection() const;
    // Shows the browse item `id` in the file manager: nothing for the joined
    // root of several volumes, the holding folder for a folded group.
    void revealBrowseItem(std::string_view id) const;
    // Whether the browse item `id` may go to the Trash: a real folder of the
    // tree on show (not its root, a volume root or a folded group) inside a
    // scanned folder, and neither the home folder nor a scan root.
    bool canTrashBrowseItem(const std::string& id) const;  // scan
    bool canTrashBrowseSelection() const;                   // scan, browseSelection
    // Moves the selected item to the Trash in a task of its own, then takes
    // it and everything listed inside it out of the model. Nothing for the
    // root or a folded group; any other item that may not go is refused
    // (browseRemovalFailure, lastOutcome).
    std::optional<TaskHandle> trashBrowseSelection();
    // Switches a login item on or off, then reads the login items again.
    void toggleLoginItem(const LoginItem& item, bool enabled);
    // Whether a system login item switches for this user alone: an autostart
    // entry does, through a file of the same name in the user's folder; a
    // launch daemon needs administrator rights.
    bool systemLoginItemsSwitchForUser() const;
    // Reads the boot volume and the Trash size again and recomputes the health score.
    void refreshAfterRemoval();

    // ---- Cleanup staging (CleanupStaging.cpp) ----

    // Stages the current screen's selection and opens the confirmation;
    // nothing more when nothing is staged.
    void prepareCleanup();
    // The actions for the current screen's selection. A path that lies
    // within another staged path is staged once, with the outer one.
    std::vector<PlanAction> stageActions() const;
    // The rows of the confirmation for `screen`'s selection: on the apps
    // screen, each application and then each of its leftover places, with
    // its path; totals count a folder within another once.
    std::vector<PendingSummaryRow> buildPendingSummary(Screen screen) const;
    int64_t pendingBytes() const;                   // pendingSummary

    // ---- The cleanup run (CleanupRun.cpp, CleanupApplying.cpp) ----

    // Runs the staged actions; does nothing while an earlier run's worker
    // has not returned. With `useTrash` false, items are deleted directly.
    void startCleanup(bool useTrash);
    // Asks the run to stop before its next item.
    void stopCleanup();
    // The one way the cleanup sheet is dismissed, in any phase: a run still
    // working stops before its next item. Whatever the run removed is taken
    // out of the model all the same; only the measurement of the space freed
    // and its report are skipped.
    void closeCleanupSheet();
    // Whether a cleanup's worker is still at work (a new run waits for it).
    bool isCleanupWorking() const { return cleanupWorking.get(); }

    // ---- Automatic cleanup and the Trash (AutomaticCleanup.cpp) ----

    // Cleans the safe plan items (and thins snapshots when asked) without
    // confirmation, deleting directly; does nothing while a cleanup's worker
    // has not returned, or when there is nothing to clean.
    void runAutoClean(bool thinSnapshots);
    // Whether runAutoClean(thinSnapshots) would start a cleanup now.
    bool canStartAutoClean(bool thinSnapshots) const;   // plan, cleanupWorking
    // Empties the Trash in a task of its own.
    TaskHandle emptyTrash();
    // Asks on a worker whether each of `roots` that exists can be listed;
    // rootsReadable is absent until the answer lands there (and stays so
    // without the port).
    TaskHandle checkRootsReadable(std::vector<std::string> roots);

private:
    OstrelStore(MainExecutor& main, WorkerExecutor& workers, std::shared_ptr<const StorePorts> ports,
                std::shared_ptr<LiveMonitor> monitor);

    // Reporting through the ports.
    void capture(const std::string& event, const EventProperties& properties = {}) const;
    void log(const std::string& body, LogLevel level, const EventProperties& attributes = {}) const;
    void captureException(const AnalyticsError& error, const EventProperties& properties) const;
    void console(const std::string& line) const;

    Date now() const;
    SystemSample latestSample() const;

    // What a task takes from its store when it begins; nothing once the store is gone.
    struct TaskContext {
        std::shared_ptr<const StorePorts> ports;
        MainExecutor* main = nullptr;
    };
    static std::optional<TaskContext> contextOf(const std::weak_ptr<OstrelStore>& store);

    // Full scans.
    static Task fullScanTask(std::weak_ptr<OstrelStore> store, bool isFirstScan, bool lowPriority);
    void showScanProgress(const ScanProgress& progress);
    void applyPartialTree(const NodePtr& tree);
    void finishFullScan(ScanResult result);
    void failFullScan(const std::exception_ptr& error);
    // The selection kept when `tree` holds it, else the tree's id.
    std::optional<std::string> browseSelectionFor(const NodePtr& tree) const;
    // Queues `record` for the history file; the writes run on a worker one
    // at a time, in the order queued (the file is read, changed and
    // rewritten), and each sets `history` to the list it returned.
    void recordHistory(HistorySample record);
    static Task historyTask(std::weak_ptr<OstrelStore> store);

    // Refreshes.
    static Task refreshTask(std::weak_ptr<OstrelStore> store, ScanResult old, bool lowPriority);
    void finishRefresh(ScanResult result, int64_t changedCount);
    void failRefresh(const std::exception_ptr& error);
    void fallBackToFullScan();

    // Duplicates.
    static Task duplicateSearchTask(std::weak_ptr<OstrelStore> store, bool lowPriority);
    void showDuplicateProgress(const ScanProgress& progress);
    void applyDuplicates(std::vector<DuplicateGroup> groups);

    double volumeScale(std::string_view id) const;

    // Browse removal.
    static Task browseRemovalTask(std::weak_ptr<OstrelStore> store, StagedItem item, std::string parentID);
    void finishBrowseRemoval(const std::string& id, const std::string& parentID);
    void failBrowseRemoval(const std::string& id, CleanupOutcome outcome);
    // Why `id` may not go to the Trash from the browse screen; nothing when it may.
    std::optional<RemovalReason> browseRefusal(const std::string& id) const;
    // What staging reads of the scan on show, the duplicates and the disk.
    StagingSources stagingSources() const;
    // Takes removed copies out of the duplicate groups; true when any left.
    bool pruneDuplicates(const std::function<bool(const std::string& path)>& isGone);
    // A new plan, keeping the selected lines that it still has (none: its ids are fresh).
    void rebuildPlan();

    // The cleanup run. Each run keeps its own figures: a later run may start
    // while an earlier one still waits to measure what it freed.
    struct CleanupRun {
        bool useTrash = false;
        bool automatic = false;
        std::optional<int64_t> freeBefore;
        Instant startedAt{};
    };
    void beginCleanup(bool useTrash, bool automatic);
    static Task cleanupRunTask(std::weak_ptr<OstrelStore> store, std::vector<PlanAction> actions,
                               std::vector<StagedItem> items, std::shared_ptr<CleanupToken> token, CleanupRun run);
    void showCleanupProgress(const std::string& stage, double fraction);
    // The confirmation rows of an application: the application with its
    // path, then each leftover place it takes along, with its path.
    void appRows(const InstalledApp& app, std::vector<PendingSummaryRow>& rows) const;
    void finishCleanupRun(const CleanupOutcome& outcome, const CleanupRun& run);
    void reportCleanup(const CleanupOutcome& outcome, const CleanupRun& run, bool isCurrentRun);
    // Applying a run's outcome to the model (CleanupApplying.cpp), within
    // the run's task: what it removed leaves the lists, the places it left
    // in part are measured again, then the selections follow, then the
    // Trash's size, the plan and the save.
    void pruneRemovedItems(const std::vector<std::string>& removedItems, const std::vector<std::string>& emptiedFolders);
    // The places to walk again after a run that stopped or failed somewhere:
    // every folder it emptied wholly or in part (a cache row that kept some
    // of its places no longer holds its old figure); none after a run that
    // did all it was asked.
    static std::set<std::string> placesLeftInPart(const CleanupOutcome& outcome);
    // Shows the scan a walk of those places gave, as the figures of the scan on show.
    void showMeasuredAgain(ScanResult measured);
    void pruneSelections();
    void storeTrashBytes(int64_t trashBytes);

    // Emptying the Trash.
    static Task emptyTrashTask(std::weak_ptr<OstrelStore> store);
    // Reading whether the scan roots can be listed.
    static Task rootsReadableTask(std::weak_ptr<OstrelStore> store, std::vector<std::string> roots);

    MainExecutor& main_;
    WorkerExecutor& workers_;
    const std::shared_ptr<const StorePorts> ports_;
    const std::shared_ptr<LiveMonitor> monitor_;
    bool restoreRequested_ = false;
    std::shared_ptr<EarlyWork<std::optional<ScanResult>>> prefetchedSnapshot_;
    // The history records not yet taken up, oldest first, and whether a task writes them.
    std::deque<HistorySample> pendingHistory_;
    bool historyWriting_ = false;
    // What the store vouched for of the staged items when they were staged.
    std::vector<StagedItem> stagedItems_;
};

}  // namespace spanwell
