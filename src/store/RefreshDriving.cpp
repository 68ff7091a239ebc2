// The launch restore and the incremental refresh, which falls back to a full
// scan whenever the change history cannot be used or the refresh fails.
#include <string>
#include <utility>
#include <variant>

#include "kit/Attempt.h"
#include "kit/CallbackAwaiter.h"
#include "store/JobError.h"
#include "store/OstrelStore.h"

namespace spanwell {

// Takes the saved scan from a read already begun when there is one, otherwise loads it
// synchronously, shows it, then chooses between a full scan and a refresh from the scan's change
// history.
void OstrelStore::restoreSnapshot(bool scanOnLaunch) {
    // A second call would put the saved scan over a newer one and mark a
    // running scan idle.
    if (restoreRequested_) return;
    restoreRequested_ = true;

    std::optional<ScanResult> saved;
    if (prefetchedSnapshot_) {
        saved = prefetchedSnapshot_->take();
        prefetchedSnapshot_.reset();
    } else if (ports_->loadSnapshot) {
        saved = ports_->loadSnapshot();
    }
    const bool restored = saved.has_value();
    if (restored) applyScan(std::move(*saved), true);
    // With no launch scan wanted, an earlier scan ends the work here; when nothing has been
    // scanned yet, a scan starts anyway.
    if (!scanOnLaunch && hasScanned.get()) return;
    // A full scan runs when nothing was restored, when the saved scan carries a zero event id and
    // so has nothing to replay from, or when the schedule says one is due. Otherwise only the
    // changes since the saved id are applied.
    if (!restored || scan->fsEventsSinceId == 0 || isScheduledScanDue(scan.get())) startFullScan();
    else startIncrementalRefresh(scan.get());
}

void OstrelStore::prefetchSnapshot() {
    // Nothing starts once the restore has run, since its read would be ignored, nor while a read
    // is pending or without a loader.
    if (restoreRequested_ || prefetchedSnapshot_ || !ports_->loadSnapshot) return;
    prefetchedSnapshot_ = EarlyWork<std::optional<ScanResult>>::start(
        workers_, Priority::userInitiated, [ports = ports_] { return ports->loadSnapshot(); });
}

void OstrelStore::prefetchSnapshot(std::shared_ptr<EarlyWork<std::optional<ScanResult>>> begun) {
    if (restoreRequested_ || prefetchedSnapshot_ || !begun) return;
    prefetchedSnapshot_ = std::move(begun);
}

void OstrelStore::startIncrementalRefresh(const ScanResult& from) {
    // A running scan is left to finish; any earlier task is cancelled before the new one replaces
    // it.
    if (scanState->isRunning()) return;
    if (scanTask.get()) scanTask->value().cancel();
    scanState.set(ScanState::starting("Checking for changes"));
    scanStartedAt = main_.clock().now();
    capture("scan_started", {{"type", std::string("incremental")}});
    // The task holds the store weakly, so it ends quietly if the store goes away. The low-priority
    // setting is read once, here.
    scanTask.set(startTask(main_, workers_, refreshTask(weak_from_this(), from, lowPriorityScanEnabled())));
}

Task OstrelStore::refreshTask(std::weak_ptr<OstrelStore> store, ScanResult old, bool lowPriority) {
    const TaskHandle self = co_await thisTask();
    const std::optional<TaskContext> context = contextOf(store);
    if (!context) co_return;
    const std::shared_ptr<const StorePorts> ports = context->ports;

    std::vector<std::string> roots;
    if (ports->scanRootPaths)
        for (std::string path : ports->scanRootPaths()) {
            // The trailing slash is dropped, so "/Users/" becomes "/Users", while "/" alone stays.
            if (path.size() >= 2 && path.back() == '/') path.pop_back();
            roots.push_back(std::move(path));
        }

    // Without an event id, a root or the replay port, the history cannot be used, and control
    // falls to the full scan at the end.
    if (old.fsEventsSinceId != 0 && !roots.empty() && ports->collectChanges) {
        const auto replay = [ports, roots, since = old.fsEventsSinceId](std::function<void(ChangeWatcher::Changes)> answer) {
            ports->collectChanges(std::move(answer), roots, since);
        };
        // The replay gives up on its own after its time limit; this wait is not cut short.
        const ChangeWatcher::Changes changes = co_await awaitCallback<ChangeWatcher::Changes>(replay);
        // The store may have gone, or the task been cancelled, during the wait.
        if (store.expired() || self.isCancelled()) co_return;

        // Only a list of changed paths is refreshed; any other answer falls through to the full
        // scan.
        if (const auto* changed = std::get_if<ChangeWatcher::Changed>(&changes)) {
            const int64_t changedCount = static_cast<int64_t>(changed->paths.size());
            const auto work = [ports, old = std::move(old), paths = changed->paths, newId = changed->newEventId,
                               lowPriority](std::stop_token stop) {
                return ports->refresh(old, paths, newId, lowPriority, stop);
            };
            // attempt turns an error thrown by the worker into `refreshed.error` instead of ending
            // the task.
            Attempt<ScanResult> refreshed = co_await attempt(onWorker(Priority::utility, work));
            auto owner = store.lock();
            if (!owner || self.isCancelled()) co_return;
            if (refreshed.error) owner->failRefresh(refreshed.error);
            else owner->finishRefresh(std::move(*refreshed.value), changedCount);
            co_return;
        }
    }

    auto owner = store.lock();
    if (!owner || self.isCancelled()) co_return;
    owner->fallBackToFullScan();
}

void OstrelStore::finishRefresh(ScanResult result, int64_t changedCount) {
    // Read before the result is moved into applyScan.
    const int64_t fileCount = result.tree ? result.tree->fileCount : 0;
    // One change reads "1 changed directory", three read "3 changed directories".
    console("Spanwell: incremental refresh \u2014 " + std::to_string(changedCount) + " changed director" +
            (changedCount == 1 ? "y" : "ies"));
    applyScan(std::move(result), false);
    capture("scan_completed", {
                                  {"type", std::string("incremental")},
                                  {"duration_ms", elapsedMilliseconds(scanStartedAt)},
                                  {"changed_dirs", changedCount},
                                  {"file_count", fileCount},
                                  {"reclaimable_bytes", reclaimableBytes()},
                              });
}

void OstrelStore::failRefresh(const std::exception_ptr& error) {
    const JobError failure = JobError::of(error);
    console("Spanwell: incremental refresh failed (" + failure.description + ") \u2014 full rescan");
    // The "starting" state that the refresh set is cleared before the full scan begins.
    scanState.set(ScanState::idle());
    capture("scan_failed", {{"type", std::string("incremental")}});
    captureException(failure.report, {{"phase", std::string("incremental_scan")}});
    startFullScan();
}

void OstrelStore::fallBackToFullScan() {
    // Clears the refresh's state as failRefresh does, but reports nothing.
    scanState.set(ScanState::idle());
    startFullScan();
}

}  // namespace spanwell
