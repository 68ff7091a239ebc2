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
#include "store/BrowseReveal.h"
#include "store/DuplicatePruning.h"
#include "store/StagedItems.h"
#include "store/OstrelStore.h"

namespace spanwell {

NodePtr OstrelStore::browseRoot() const { return scan->tree; }

NodePtr OstrelStore::selectedBrowseNode() const {
    const NodePtr& root = scan->tree;
    if (!root) return root;
    const std::optional<std::string>& selection = browseSelection.get();
    NodePtr found = nodeWithID(root, selection ? std::string_view(*selection) : std::string_view(root->id));
    return found ? found : root;
}

std::vector<NodePtr> OstrelStore::browsePath() const {
    const NodePtr& root = scan->tree;
    const std::optional<std::string>& selection = browseSelection.get();
    if (!root || !selection || *selection == root->id) return {root};
    return breadcrumb(root, *selection).value_or(std::vector<NodePtr>{root});
}

void OstrelStore::revealBrowseSelection() const {
    const std::optional<std::string>& selection = browseSelection.get();
    revealBrowseItem(selection ? *selection : ports_->layout.home);
}

void OstrelStore::revealBrowseItem(std::string_view id) const {
    if (!ports_->reveal) return;
    if (std::optional<std::string> path = revealedPath(id)) ports_->reveal(FileURL(std::move(*path)));
}

std::optional<RemovalReason> OstrelStore::browseRefusal(const std::string& id) const {
    const Layout& layout = ports_->layout;
    if (!browseItem(scan.get(), id)) return RemovalReason::notListed;
    if (!liesInScannedFolder(id, scan.get(), layout)) return RemovalReason::outsideScan;
    // The scanned folders themselves, the home folder among them, stay.
    const std::string path = trimTrailingSlashes(id);
    for (const std::string& root : layout.scanRoots)
        if (trimTrailingSlashes(root) == path) return RemovalReason::protectedFolder;
    if (isWithin(trimTrailingSlashes(layout.home), path)) return RemovalReason::protectedFolder;
    return std::nullopt;
}

bool OstrelStore::canTrashBrowseItem(const std::string& id) const { return !browseRefusal(id); }

bool OstrelStore::canTrashBrowseSelection() const {
    const std::optional<std::string>& selection = browseSelection.get();
    return selection && canTrashBrowseItem(*selection);
}

std::optional<TaskHandle> OstrelStore::trashBrowseSelection() {
    const std::optional<std::string>& selection = browseSelection.get();
    // The root, a volume's root and a folded group are no item: nothing to refuse.
    if (!selection || (scan->tree && *selection == scan->tree->id) ||
        selection->find("\u200B") != std::string::npos)
        return std::nullopt;
    for (const VolumeRoot& root : scan->volumeRoots)
        if (root.id == *selection) return std::nullopt;
    // Taken now: whatever the screen selects meanwhile is not what is removed.
    std::string id = *selection;
    if (std::optional<RemovalReason> refusal = browseRefusal(id)) {
        CleanupOutcome refused;
        refused.failures.push_back(failureText(displayPath(id, ports_->layout.home), reasonText(*refusal)));
        failBrowseRemoval(id, std::move(refused));
        return std::nullopt;
    }
    std::string parentID = parentFolder(trimTrailingSlashes(id));
    return startTask(main_, workers_, browseRemovalTask(weak_from_this(), *browseItem(scan.get(), id), std::move(parentID)));
}

Task OstrelStore::browseRemovalTask(std::weak_ptr<OstrelStore> store, StagedItem item, std::string parentID) {
    const std::optional<TaskContext> context = contextOf(store);
    if (!context) co_return;
    const auto work = [ports = context->ports, item] {
        return ports->moveToTrash ? ports->moveToTrash(item) : CleanupOutcome{};
    };
    const Attempt<CleanupOutcome> moved = co_await attempt(onWorker(Priority::userInitiated, work));

    auto owner = store.lock();
    if (!owner) co_return;
    const std::string& id = item.listed.path;
    if (moved.value && !moved.value->removedItems.empty()) {
        owner->finishBrowseRemoval(id, parentID);
        co_return;
    }
    CleanupOutcome failed = moved.value.value_or(CleanupOutcome{});
    if (failed.failures.empty()) failed.failures.push_back(displayPath(id, owner->ports_->layout.home));
    owner->failBrowseRemoval(id, std::move(failed));
}

void OstrelStore::failBrowseRemoval(const std::string& id, CleanupOutcome outcome) {
    // What failed, and why where the cleaner told; nothing of the model changes.
    outcome.removedItems.clear();
    outcome.emptiedFolders.clear();
    browseRemovalFailure.set(BrowseRemovalFailure{id, outcome.failures.front()});
    lastOutcome.set(std::move(outcome));
    capture("browse_item_trash_failed");
}

void OstrelStore::finishBrowseRemoval(const std::string& id, const std::string& parentID) {
    capture("browse_item_trashed");
    browseRemovalFailure.set(std::nullopt);
    if (std::optional<NodeRemoval> removal = removing(scan->tree, id)) {
        NodePtr replaced = scan->tree;
        scan.modify([&](ScanResult& shown) { shown.tree = removal->node; });
        releaseOnWorker(std::move(replaced));
    }
    const NodePtr& tree = scan->tree;
    browseSelection.set(nodeWithID(tree, parentID) ? std::optional<std::string>(parentID)
                                                   : std::optional<std::string>(tree ? std::string(tree->id) : parentID));
    // Everything listed at or below the folder went with it: its large
    // files, cache places, applications and duplicate copies (a group must
    // not keep a keeper that is gone, or its other copies would all be offered).
    pruneRemovedItems({id}, {});
    pruneSelections();
    // The Trash is measured first: the plan's "Empty the Trash" line names that size.
    refreshAfterRemoval();
    rebuildPlan();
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

bool OstrelStore::systemLoginItemsSwitchForUser() const { return ports_->layout.kind != LayoutKind::mac; }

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
