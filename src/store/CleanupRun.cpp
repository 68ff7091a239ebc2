// The cleanup run: the staged actions on a worker with progress and a stop
// flag, the outcome and the space it freed on disk, then the model brought
// in line with what was removed (CleanupApplying.cpp).
#include <algorithm>
#include <chrono>
#include <memory>
#include <set>
#include <string>
#include <variant>
#include <utility>

#include "base/SaturatingMath.h"
#include "kit/Attempt.h"
#include "kit/MainStream.h"
#include "model/RawValueEnum.h"
#include "store/OstrelStore.h"

namespace spanwell {

void OstrelStore::startCleanup(bool useTrash) { beginCleanup(useTrash, false); }

void OstrelStore::beginCleanup(bool useTrash, bool automatic) {
    // Two cleaners never delete at once, and a running one keeps its token.
    if (cleanupWorking.get()) return;
    cleanupPhase.set(CleanupPhase::running);
    cleanupProgress.set(0);
    lastFreedOnDisk.set(std::nullopt);
    const std::optional<VolumeInfo> volume = ports_->bootVolume ? ports_->bootVolume() : std::nullopt;
    freeBeforeCleanup.set(volume ? volume->free : scan->volume.free);
    std::vector<PlanAction> actions = stagedActions.get();
    auto token = std::make_shared<CleanupToken>();
    cleanupToken.set(token);
    cleanupStage.set("Preparing\u2026");
    cleanupStartedAt = main_.clock().now();
    const auto actionCount = static_cast<int64_t>(actions.size());
    capture("cleanup_started", {{"use_trash", useTrash}, {"action_count", actionCount}, {"pending_bytes", pendingBytes()}});
    log("Cleanup started: " + std::to_string(actionCount) + " actions, trash=" + (useTrash ? "true" : "false"),
        LogLevel::info);
    // What staging vouched for; paths staged by other means as the scan on show lists them.
    std::vector<StagedItem> items = asStaged(stagedItems(actions, stagingSources()), stagedItems_);
    const CleanupRun run{useTrash, automatic, freeBeforeCleanup.get(), *cleanupStartedAt};
    cleanupWorking.set(true);
    cleanupTask.set(startTask(main_, workers_,
                              cleanupRunTask(weak_from_this(), std::move(actions), std::move(items), token, run)));
}

Task OstrelStore::cleanupRunTask(std::weak_ptr<OstrelStore> store, std::vector<PlanAction> actions,
                                 std::vector<StagedItem> items, std::shared_ptr<CleanupToken> token, CleanupRun run) {
    using namespace std::chrono_literals;
    using Report = std::pair<std::string, double>;
    const TaskHandle self = co_await thisTask();
    const std::optional<TaskContext> context = contextOf(store);
    if (!context) co_return;
    const std::shared_ptr<const StorePorts> ports = context->ports;

    // Closing the sheet cancels this task, which stops the reader at once.
    auto progress = MainStream<Report>::open(*context->main, self.stopToken(), [store](Report report) {
        if (auto owner = store.lock()) owner->showCleanupProgress(report.first, report.second);
    });
    const auto work = [ports, actions, items = std::move(items), token, useTrash = run.useTrash,
                       sender = progress->sender()] {
        const Cleaner::Progress relay = [&sender](const std::string& line, double fraction) {
            sender({line, fraction});
        };
        return ports->cleanup ? ports->cleanup(actions, items, *token, useTrash, relay) : CleanupOutcome{};
    };
    // Only the token stops the worker: cancelling this task does not.
    const Attempt<CleanupOutcome> ran = co_await attempt(onWorker(Priority::userInitiated, work));
    progress->stop();

    auto owner = store.lock();
    if (!owner) co_return;
    owner->cleanupWorking.set(false);
    if (!ran.value) co_return;
    if (!self.isCancelled()) {
        owner->finishCleanupRun(*ran.value, run);
        owner.reset();
        try {
            co_await sleepFor(2s);
        } catch (const CancellationError&) {
            // The sheet was closed during the wait: nothing is measured or reported.
        }
        owner = store.lock();
        if (!owner) co_return;
        if (!self.isCancelled()) owner->reportCleanup(*ran.value, run, owner->cleanupTask.get() == self);
    }

    // What the cleaner removed is gone whether or not the sheet is still
    // open, and nothing else is: the model follows the outcome, and the
    // scan is saved.
    owner->pruneRemovedItems(ran.value->removedItems, ran.value->emptiedFolders);
    const bool thinned = std::any_of(actions.begin(), actions.end(), [](const PlanAction& action) {
        return std::holds_alternative<PlanAction::ThinSnapshots>(action.value);
    });
    if (thinned) {
        owner.reset();
        const auto list = [ports] { return ports->localSnapshots ? ports->localSnapshots() : std::vector<Snapshot>{}; };
        std::vector<Snapshot> snapshots = co_await onWorker(Priority::utility, list);
        owner = store.lock();
        if (!owner) co_return;
        owner->scan.modify([&](ScanResult& shown) { shown.snapshots = std::move(snapshots); });
    }
    // What is left where the run emptied a place in part is known only to
    // the disk: those places are walked again, from the scan on show. When
    // that scan changes meanwhile (a scan or another removal lands), the
    // walk is done again from the new one, so neither undoes the other.
    if (const std::set<std::string> places = placesLeftInPart(*ran.value); !places.empty() && ports->refresh) {
        const bool lowPriority = owner->lowPriorityScanEnabled();
        for (bool measuring = true; measuring;) {
            auto changed = std::make_shared<bool>(false);
            const ObserverId watching = owner->scan.observe([changed] { *changed = true; });
            // Nothing stops the walk: the model must follow what the run did.
            const auto remeasure = [ports, from = owner->scan.get(), places, lowPriority] {
                return ports->refresh(from, places, from.fsEventsSinceId, lowPriority, std::stop_token());
            };
            owner.reset();
            Attempt<ScanResult> measured = co_await attempt(onWorker(Priority::utility, remeasure));
            owner = store.lock();
            if (!owner) co_return;
            owner->scan.unobserve(watching);
            measuring = *changed;
            // A walk that failed leaves the model as the run's outcome made it.
            if (!measuring && measured.value) owner->showMeasuredAgain(std::move(*measured.value));
        }
    }
    owner->pruneSelections();
    owner->rebuildPlan();
    owner.reset();
    const auto measure = [ports] { return ports->trashBytes ? std::optional<int64_t>(ports->trashBytes()) : std::nullopt; };
    const std::optional<int64_t> trashBytes = co_await onWorker(Priority::utility, measure);
    owner = store.lock();
    if (!owner) co_return;
    // The plan's "Empty the Trash" line names the size the screens show.
    if (trashBytes && *trashBytes != owner->scan->trashBytes) {
        owner->storeTrashBytes(*trashBytes);
        owner->rebuildPlan();
    }
    owner->saveSnapshot(owner->scan.get());
}

void OstrelStore::showCleanupProgress(const std::string& stage, double fraction) {
    cleanupProgress.set(fraction);
    cleanupStage.set(stage);
}

void OstrelStore::finishCleanupRun(const CleanupOutcome& outcome, const CleanupRun& run) {
    lastOutcome.set(outcome);
    cleanupProgress.set(1);
    cleanupPhase.set(CleanupPhase::finished);
    // The moment the desktop tells the user what the cleanup freed.
    finishedCleanup.set(FinishedCleanup{outcome, run.automatic, run.useTrash});
}

void OstrelStore::reportCleanup(const CleanupOutcome& outcome, const CleanupRun& run, bool isCurrentRun) {
    refreshAfterRemoval();
    std::optional<int64_t> freed;
    // Another process may have filled the disk meanwhile: never below 0.
    if (run.freeBefore) freed = std::max<int64_t>(0, saturatingSubtract(scan->volume.free, *run.freeBefore));
    // A later run started meanwhile owns the field; its own measurement comes later.
    if (isCurrentRun) lastFreedOnDisk.set(freed);
    const auto failureCount = static_cast<int64_t>(outcome.failures.size());
    capture("cleanup_completed", {
                                     {"items_removed", outcome.itemsRemoved},
                                     {"bytes_freed", outcome.bytesFreed},
                                     {"freed_on_disk", freed.value_or(0)},
                                     {"use_trash", run.useTrash},
                                     {"failure_count", failureCount},
                                     {"needs_admin", outcome.needsAdministrator},
                                     {"duration_ms", elapsedMilliseconds(run.startedAt)},
                                 });
    log("Cleanup finished: " + std::to_string(outcome.itemsRemoved) + " items, " + std::to_string(outcome.bytesFreed) +
            " bytes freed",
        outcome.failures.empty() ? LogLevel::info : LogLevel::warn,
        {{"failure_count", failureCount}, {"needs_admin", outcome.needsAdministrator}});
}

void OstrelStore::stopCleanup() {
    capture("cleanup_stopped");
    if (const std::shared_ptr<CleanupToken>& token = cleanupToken.get()) token->stop();
}

void OstrelStore::closeCleanupSheet() {
    if (const std::optional<CleanupPhase>& phase = cleanupPhase.get())
        capture("cleanup_sheet_closed", {{"phase", std::string(rawValue(*phase))}});
    if (const std::shared_ptr<CleanupToken>& token = cleanupToken.get()) token->stop();
    if (const std::optional<TaskHandle>& task = cleanupTask.get()) task->cancel();
    cleanupPhase.set(std::nullopt);
    cleanupProgress.set(0);
}

}  // namespace spanwell
