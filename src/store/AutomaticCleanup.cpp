// The automatic cleanup of the safe plan items, and emptying the Trash.
#include <utility>
#include <variant>

#include "kit/Attempt.h"
#include "services/CleanupPlan.h"
#include "store/OstrelStore.h"

namespace spanwell {

namespace {

// The actions of an automatic cleanup: the removals of the plan's safe
// items, in plan order, then a thinning when asked (never the plan's own).
std::vector<PlanAction> autoCleanActions(const std::vector<PlanItem>& plan, bool thinSnapshots) {
    std::vector<PlanAction> actions;
    for (const PlanItem& item : plan)
        if (item.risk == CleanupRisk::safe && !std::holds_alternative<PlanAction::ThinSnapshots>(item.action.value))
            actions.push_back(item.action);
    if (thinSnapshots) actions.push_back(PlanAction::thinSnapshots());
    return actions;
}

}  // namespace

bool OstrelStore::canStartAutoClean(bool thinSnapshots) const {
    return !cleanupWorking.get() && !autoCleanActions(plan.get(), thinSnapshots).empty();
}

void OstrelStore::runAutoClean(bool thinSnapshots) {
    // A run whose worker is still at work keeps its token and its task.
    if (!canStartAutoClean(thinSnapshots)) return;
    // The rows list every safe item, the plan's thinning too, a folder two
    // of them hold counted once.
    std::vector<const PlanItem*> safe;
    for (const PlanItem& item : plan.get())
        if (item.risk == CleanupRisk::safe) safe.push_back(&item);
    std::vector<PendingSummaryRow> rows;
    const std::vector<int64_t> own = planOwnBytes(safe, scan.get());
    for (size_t i = 0; i < safe.size(); ++i) rows.push_back({safe[i]->name, safe[i]->detail, own[i]});
    stagedActions.set(autoCleanActions(plan.get(), thinSnapshots));
    stagedItems_ = stagedItems(stagedActions.get(), stagingSources());
    pendingSummary.set(std::move(rows));
    capture("auto_clean_started", {{"action_count", static_cast<int64_t>(stagedActions->size())},
                                   {"pending_bytes", pendingBytes()}});
    beginCleanup(false, true);
}

TaskHandle OstrelStore::emptyTrash() { return startTask(main_, workers_, emptyTrashTask(weak_from_this())); }

Task OstrelStore::emptyTrashTask(std::weak_ptr<OstrelStore> store) {
    const std::optional<TaskContext> context = contextOf(store);
    if (!context) co_return;
    // Nothing stops the emptying once it has begun.
    const auto work = [ports = context->ports] { return ports->emptyTrash ? ports->emptyTrash() : CleanupOutcome{}; };
    const Attempt<CleanupOutcome> emptied = co_await attempt(onWorker(Priority::userInitiated, work));
    auto owner = store.lock();
    if (!owner || !emptied.value) co_return;
    const CleanupOutcome& outcome = *emptied.value;
    owner->lastOutcome.set(outcome);
    owner->refreshAfterRemoval();
    owner->rebuildPlan();
    owner->capture("trash_emptied", {{"bytes", outcome.bytesFreed}, {"items", outcome.itemsRemoved}});
    owner->saveSnapshot(owner->scan.get());
}

}  // namespace spanwell
