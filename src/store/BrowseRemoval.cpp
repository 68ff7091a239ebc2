// The Browse by size screen's side of the store: the selected node and its
// breadcrumb, revealing it, moving it to the Trash; switching login items;
// and the figures every removal refreshes afterwards.
#include <string>
#include <utility>

#include "base/PathText.h"
#include "kit/Attempt.h"
#include "model/Formatters.h"
#include "services/CleanupPlan.h"
#include "services/HealthScore.h"
#include "store/DuplicatePruning.h"
#include "store/OstrelStore.h"

namespace spanwell {

NodePtr OstrelStore::browseRoot() const { return scan->tree; }

NodePtr OstrelStore::selectedBrowseNode() const {
    const NodePtr& root = scan->tree;
    if (!root) return root;
    const std::optional<std::string>& selection = browseSelection.get();
    NodePtr found = nodeWithID(root, selection ? *selection : root->id);
    return found ? found : root;
}

std::vector<NodePtr> OstrelStore::browsePath() const {
    const NodePtr& root = scan->tree;
    const std::optional<std::string>& selection = browseSelection.get();
    if (!root || !selection || *selection == root->id) return {root};
    return breadcrumb(root, *selection).value_or(std::vector<NodePtr>{root});
}

void OstrelStore::revealBrowseSelection() const {
    if (!ports_->reveal) return;
    const std::optional<std::string>& selection = browseSelection.get();
    ports_->reveal(FileURL(selection ? *selection : ports_->layout.home));
}

bool OstrelStore::canTrashBrowseSelection() const {
    const std::optional<std::string>& selection = browseSelection.get();
    if (!selection) return false;
    if (scan->tree && *selection == scan->tree->id) return false;
    // Folded groups of small entries carry a zero-width space: they are no real path.
    if (selection->find("\u200B") != std::string::npos) return false;
    for (const VolumeRoot& root : scan->volumeRoots)
        if (root.id == *selection) return false;
    return true;
}

std::optional<TaskHandle> OstrelStore::trashBrowseSelection() {
    if (!canTrashBrowseSelection()) return std::nullopt;
    // Taken now: whatever the screen selects meanwhile is not what is removed.
    std::string id = *browseSelection.get();
    std::string parentID = parentFolder(trimTrailingSlashes(id));
    return startTask(main_, workers_, browseRemovalTask(weak_from_this(), std::move(id), std::move(parentID)));
}

Task OstrelStore::browseRemovalTask(std::weak_ptr<OstrelStore> store, std::string id, std::string parentID) {
    const std::optional<TaskContext> context = contextOf(store);
    if (!context) co_return;
    const auto work = [ports = context->ports, id] { return ports->moveToTrash && ports->moveToTrash(id); };
    const Attempt<bool> moved = co_await attempt(onWorker(Priority::userInitiated, work));

    auto owner = store.lock();
    if (!owner) co_return;
    if (moved.value.value_or(false)) {
        owner->finishBrowseRemoval(id, parentID);
        co_return;
    }
    // Only the path is kept, not why the move failed.
    owner->lastOutcome.set(CleanupOutcome{0, 0, {displayPath(id, owner->ports_->layout.home)}, false, false});
    owner->capture("browse_item_trash_failed");
}

void OstrelStore::finishBrowseRemoval(const std::string& id, const std::string& parentID) {
    capture("browse_item_trashed");
    if (std::optional<NodeRemoval> removal = removing(scan->tree, id))
        scan.modify([&](ScanResult& shown) { shown.tree = removal->node; });
    const NodePtr& tree = scan->tree;
    browseSelection.set(nodeWithID(tree, parentID) ? std::optional<std::string>(parentID)
                                                   : std::optional<std::string>(tree ? tree->id : parentID));
    // A removed folder takes the copies inside it along: a group must not
    // keep a keeper that is gone, or its other copies would all be offered.
    if (pruneDuplicates([&](const std::string& path) { return isWithin(path, id); })) rebuildPlan();
    refreshAfterRemoval();
    saveSnapshot(scan.get());
}

bool OstrelStore::pruneDuplicates(const std::function<bool(const std::string& path)>& isGone) {
    std::optional<std::vector<DuplicateGroup>> pruned = withoutRemovedCopies(duplicates.get(), isGone);
    if (!pruned) return false;
    duplicates.set(std::move(*pruned));
    return true;
}

void OstrelStore::rebuildPlan() {
    plan.set(buildCleanupPlan(scan.get(), duplicates.get(), ports_->layout, now()));
    // Each build gives its lines fresh ids, so this empties the selection.
    std::unordered_set<UUID> kept;
    for (const PlanItem& item : plan.get())
        if (selectedPlanItems->contains(item.id)) kept.insert(item.id);
    selectedPlanItems.set(std::move(kept));
}

void OstrelStore::toggleLoginItem(const LoginItem& item, bool enabled) {
    if (!ports_->setLoginItemEnabled || !ports_->setLoginItemEnabled(enabled, item.label)) return;
    // Read again whole, so every item shows what the system now has.
    std::vector<LoginItem> items = ports_->loginItems ? ports_->loginItems() : scan->loginItems;
    scan.modify([&](ScanResult& shown) { shown.loginItems = std::move(items); });
    capture("login_item_toggled", {{"enabled", enabled}, {"user_scoped", item.isUserScoped}});
}

void OstrelStore::refreshAfterRemoval() {
    std::optional<VolumeInfo> volume = ports_->bootVolume ? ports_->bootVolume() : std::nullopt;
    const int64_t trashBytes = ports_->trashBytes ? ports_->trashBytes() : scan->trashBytes;
    scan.modify([&](ScanResult& shown) {
        if (volume) shown.volume = std::move(*volume);
        shown.trashBytes = trashBytes;
    });
    healthScore.set(spanwell::healthScore(scan.get(), latestSample()));
}

}  // namespace spanwell
