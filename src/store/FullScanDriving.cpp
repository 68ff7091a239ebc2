// Full scans: starting one, showing its progress and the growing tree of the
// first scan, and applying its result or its failure.
#include <string>
#include <utility>

#include "kit/Attempt.h"
#include "kit/MainStream.h"
#include "store/JobError.h"
#include "store/OstrelStore.h"

namespace spanwell {

// Setting the state to starting before the task exists makes a second call return at once, and
// scanStartedAt is what finishFullScan measures "duration_ms" from.
void OstrelStore::startFullScan() {
    if (scanState->isRunning()) return;
    // scanTask keeps its last task even after it ended, so this can cancel one that has already
    // finished.
    if (scanTask.get()) scanTask->value().cancel();
    scanState.set(ScanState::starting("Starting"));
    scanStartedAt = main_.clock().now();
    capture("scan_started", {{"type", std::string("full")}});
    log("Full scan started", LogLevel::info);
    // Read before the task starts; since hasScanned never goes back to false, only scans before
    // any tree was shown count as first.
    const bool isFirstScan = !hasScanned.get();
    if (isFirstScan) {
        // The first scan shows the volume's capacity at once.
        if (std::optional<VolumeInfo> volume = ports_->bootVolume ? ports_->bootVolume() : std::nullopt)
            scan.modify([&](ScanResult& shown) { shown.volume = std::move(*volume); });
    }
    // The task gets only a weak pointer and plain values, so it neither keeps the store alive nor
    // reads its fields from the worker.
    scanTask.set(startTask(main_, workers_, fullScanTask(weak_from_this(), isFirstScan, lowPriorityScanEnabled())));
}

// Runs on the main executor around one worker call: it opens the readers that bring progress (and
// partial trees) back to the main executor, runs ports->fullScan on a worker, stops the readers,
// then applies the result or the failure.
Task OstrelStore::fullScanTask(std::weak_ptr<OstrelStore> store, bool isFirstScan, bool lowPriority) {
    const TaskHandle self = co_await thisTask();
    const std::optional<TaskContext> context = contextOf(store);
    // The store was gone before the task began, so no scan is started.
    if (!context) co_return;
    MainExecutor& main = *context->main;

    // Both readers stop taking values once this task is cancelled (the user
    // stopped the scan) or has its answer: nothing the worker sent before
    // that can land on a stopped scan or over the scan's result.
    auto progress = MainStream<ScanProgress>::open(main, self.stopToken(), [store](ScanProgress report) {
        if (auto owner = store.lock()) owner->showScanProgress(report);
    });
    // Left empty on later scans; the worker is handed it either way.
    StorePorts::PartialTree partialSender;
    std::shared_ptr<MainStream<NodePtr>> partialTrees;
    if (isFirstScan) {
        // Later scans keep the previous tree on show, so their walk builds no partial trees.
        partialTrees = MainStream<NodePtr>::open(main, self.stopToken(), [store](NodePtr tree) {
            if (auto owner = store.lock()) owner->applyPartialTree(tree);
        });
        partialSender = partialTrees->sender();
    }
    // The worker sees only the shared ports and the senders, captured by value, never the store
    // itself.
    const auto work = [ports = context->ports, lowPriority, progressSender = progress->sender(),
                       partialSender](std::stop_token stop) {
        return ports->fullScan(lowPriority, progressSender, partialSender, stop);
    };
    // attempt() keeps a thrown error in `scanned.error` instead of letting it leave the task, so a
    // failing scan still reaches failFullScan.
    Attempt<ScanResult> scanned = co_await attempt(onWorker(Priority::utility, work));
    progress->stop();
    if (partialTrees) partialTrees->stop();

    auto owner = store.lock();
    // A cancelled task or a store that is gone applies nothing, even when the worker returned a
    // full result.
    if (!owner || self.isCancelled()) co_return;
    if (scanned.error) owner->failFullScan(scanned.error);
    else owner->finishFullScan(std::move(*scanned.value));
}

// A report that arrives after the scan went idle, failed or was cancelled is dropped, so it cannot
// bring back a running state.
void OstrelStore::showScanProgress(const ScanProgress& progress) {
    if (scanState->isRunning()) scanState.set(ScanState::running(progress));
}

// Each partial tree replaces the shown one at once; setting hasScanned and clearing
// isShowingSnapshot makes the growing tree count as the scan on show.
void OstrelStore::applyPartialTree(const NodePtr& tree) {
    NodePtr replaced = scan->tree;
    scan.modify([&](ScanResult& shown) { shown.tree = tree; });
    // The old tree is handed off only after the field has let go of it, so the worker may be its
    // last owner.
    releaseOnWorker(std::move(replaced));
    hasScanned.set(true);
    isShowingSnapshot.set(false);
    // The selection survives when the new tree already holds that id; otherwise it moves to the
    // new root.
    browseSelection.set(browseSelectionFor(tree));
}

void OstrelStore::finishFullScan(ScanResult result) {
    // Taken before `result` is moved into applyScan; a result without a tree counts 0 files.
    const int64_t fileCount = result.tree ? result.tree->fileCount : 0;
    const int64_t volumeCount = static_cast<int64_t>(result.volumeRoots.size());
    const int64_t unreadable = result.unreadableDirectories;
    console("Spanwell: scan finished, " + std::to_string(fileCount) + " files");
    applyScan(std::move(result), false);
    // Sent after applyScan so that reclaimableBytes() and healthScore read the plan and score of
    // the new scan.
    capture("scan_completed", {
                                  {"type", std::string("full")},
                                  {"duration_ms", elapsedMilliseconds(scanStartedAt)},
                                  {"file_count", fileCount},
                                  {"volume_count", volumeCount},
                                  {"unreadable_dirs", unreadable},
                                  {"reclaimable_bytes", reclaimableBytes()},
                                  {"health_score", healthScore.get()},
                              });
    log("Full scan finished: " + std::to_string(fileCount) + " files", LogLevel::info);
}

void OstrelStore::failFullScan(const std::exception_ptr& error) {
    const JobError failure = JobError::of(error);
    console("Spanwell: scan failed \u2014 " + failure.description);
    // A cancellation only marks the state; it is neither captured as a failure nor logged as an
    // error.
    if (failure.isCancellation) {
        scanState.set(ScanState::cancelled());
        return;
    }
    scanState.set(ScanState::failed(failure.description, failure.recovery));
    capture("scan_failed", {{"type", std::string("full")}});
    captureException(failure.report, {{"phase", std::string("scan")}});
    log("Full scan failed: " + failure.description, LogLevel::error);
}

}  // namespace spanwell
