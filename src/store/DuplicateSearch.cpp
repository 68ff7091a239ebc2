// The duplicate search of the home folders, and stopping every scan-like job.
#include <utility>

#include "base/SaturatingMath.h"
#include "kit/MainStream.h"
#include "services/CleanupPlan.h"
#include "store/OstrelStore.h"

namespace spanwell {

// A search that is still running is left alone. A task handle still held is cancelled before a new
// task replaces it.
void OstrelStore::startDuplicateSearch() {
    if (duplicateState->isRunning()) return;
    if (duplicateTask.get()) duplicateTask->value().cancel();
    duplicateState.set(ScanState::starting("Indexing candidates"));
    duplicatesStartedAt = main_.clock().now();
    capture("duplicates_started");
    // The task holds only a weak pointer, so it never keeps the store alive. The low-priority
    // setting is read once, at start.
    duplicateTask.set(startTask(main_, workers_, duplicateSearchTask(weak_from_this(), lowPriorityScanEnabled())));
}

Task OstrelStore::duplicateSearchTask(std::weak_ptr<OstrelStore> store, bool lowPriority) {
    const TaskHandle self = co_await thisTask();
    const std::optional<TaskContext> context = contextOf(store);
    // If the store is gone before the task runs, nothing happens.
    if (!context) co_return;

    // Reports arrive on the main stream and reach the store only while it exists.
    // showDuplicateProgress ignores them once the state is no longer running.
    auto progress = MainStream<ScanProgress>::open(*context->main, self.stopToken(), [store](ScanProgress report) {
        if (auto owner = store.lock()) owner->showDuplicateProgress(report);
    });
    const auto work = [ports = context->ports, lowPriority, sender = progress->sender()](std::stop_token stop) {
        // The finder's errors never reach the user: the search then found nothing.
        try {
            return ports->findDuplicates(lowPriority, sender, stop);
        } catch (...) {
            return std::vector<DuplicateGroup>{};
        }
    };
    std::vector<DuplicateGroup> groups = co_await onWorker(Priority::utility, work);
    progress->stop();

    auto owner = store.lock();
    // A cancelled or orphaned search discards its groups. cancelScan has already set the duplicate
    // state to idle.
    if (!owner || self.isCancelled()) co_return;
    owner->applyDuplicates(std::move(groups));
}

void OstrelStore::showDuplicateProgress(const ScanProgress& progress) {
    if (duplicateState->isRunning()) duplicateState.set(ScanState::running(progress));
}

// Every group starts expanded. The plan is rebuilt with the new groups, and its safe items are
// added to the selection.
void OstrelStore::applyDuplicates(std::vector<DuplicateGroup> groups) {
    duplicates.set(std::move(groups));
    duplicateState.set(ScanState::idle());
    std::unordered_set<std::string> expanded;
    for (const DuplicateGroup& group : duplicates.get()) expanded.insert(group.id);
    expandedDuplicateGroups.set(std::move(expanded));
    plan.set(buildCleanupPlan(scan.get(), duplicates.get(), ports_->layout, now()));
    // Added in place: what the user had selected stays selected.
    selectedPlanItems.modify([&](std::unordered_set<UUID>& selected) {
        for (const PlanItem& item : plan.get())
            if (item.risk == CleanupRisk::safe) selected.insert(item.id);
    });
    capture("duplicates_completed", {
                                        {"group_count", static_cast<int64_t>(duplicates->size())},
                                        {"duplicate_bytes", duplicateBytes()},
                                        {"duration_ms", elapsedMilliseconds(duplicatesStartedAt)},
                                    });
}

int64_t OstrelStore::duplicateBytes() const {
    int64_t total = 0;
    for (const DuplicateGroup& group : duplicates.get()) total = saturatingAdd(total, group.extraBytes());
    return total;
}

void OstrelStore::cancelScan() {
    // This is read before the states are reset, so the event is captured only if something was
    // actually running.
    const bool wasRunning = scanState->isRunning() || duplicateState->isRunning();
    if (scanTask.get()) scanTask->value().cancel();
    if (duplicateTask.get()) duplicateTask->value().cancel();
    // The states are set even when nothing ran: the scan shows cancelled and the duplicate search
    // idle.
    scanState.set(ScanState::cancelled());
    duplicateState.set(ScanState::idle());
    if (wasRunning) capture("scan_cancelled", {{"type", std::string("user")}});
}

}  // namespace spanwell
