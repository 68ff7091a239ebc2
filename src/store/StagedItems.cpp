/*
 * Turns a cleanup's plan actions into staged items, each described from what the scan, the
 * duplicate search or the disk now lists for its path, or refused with a reason. Listings indexes
 * the sources once per call, by path with trailing slashes trimmed. stagedItems sends each folder
 * to be emptied through folderToEmpty, and each item to trash through item after gathering the
 * leftovers of the applications in the same action. browseItem is the last lookup, for folders of
 * the scan's tree. asStaged later swaps freshly listed items for the ones recorded at approval.
 */
#include "store/StagedItems.h"

#include <sys/stat.h>

#include <unordered_map>
#include <unordered_set>
#include <variant>

#include "base/PathText.h"
#include "services/RemovalReason.h"

namespace spanwell {

namespace {

// Ids containing this mark are not real folders of the tree, and browseItem rejects them.
constexpr std::string_view foldMark = "\u200B";

// A refused item carries only its path and the reason's text.
StagedItem refused(const std::string& path, RemovalReason reason) {
    StagedItem item;
    item.listed.path = path;
    item.refusal = reasonText(reason);
    return item;
}

ListedItem listedFile(const std::string& path) {
    ListedItem listed;
    listed.path = path;
    listed.kind = S_IFREG;
    return listed;
}

ListedItem listedCopy(const DuplicateCopy& copy, int64_t bytes) {
    ListedItem listed = listedFile(copy.url.path);
    listed.device = copy.device;
    listed.inode = copy.inode;
    listed.length = bytes;
    listed.modified = copy.modified;
    listed.statusChanged = copy.statusChanged;
    return listed;
}

// Everything the scan on show and the duplicate search list, by path.
class Listings {
public:
    // try_emplace keeps the first entry for a path met twice. Keepers, and copies sharing the
    // keeper's file, are left out, so their paths are looked up further on.
    explicit Listings(const StagingSources& sources) : sources_(sources) {
        for (const LargeFile& file : sources.scan.largeFiles) largeFiles_.try_emplace(key(file.url), &file);
        for (const InstalledApp& app : sources.scan.apps) apps_.try_emplace(key(app.url), &app);
        for (const DuplicateGroup& group : sources.duplicates)
            for (const DuplicateCopy& copy : group.copies)
                if (!copy.isKeeper && !group.sharesKeeperFile(copy)) copies_.try_emplace(key(copy.url), &group, &copy);
        // Every URL of a temporary item is a place whose contents may be emptied.
        for (const TempItem& item : sources.scan.temporaryItems)
            for (const FileURL& url : item.urls) cachePlaces_.insert(key(url));
    }

    StagedItem folderToEmpty(const FileURL& url) const {
        const std::string path = key(url);
        if (!liesInScannedFolder(path, sources_.scan, sources_.layout)) return refused(url.path, RemovalReason::outsideScan);
        // Beyond the scan check, only the trash folder or a listed temporary place may be emptied.
        if (path != trimTrailingSlashes(sources_.layout.trashFolder) && !cachePlaces_.contains(path))
            return refused(url.path, RemovalReason::notListed);
        StagedItem item;
        item.listed.path = url.path;
        item.listed.kind = S_IFDIR;
        return item;
    }

    // `supportPlaces`: the leftovers of the applications staged with it, each with its application.
    StagedItem item(const FileURL& url, const std::unordered_map<std::string, std::string>& supportPlaces) const {
        const std::string path = key(url);
        if (!liesInScannedFolder(path, sources_.scan, sources_.layout)) return refused(url.path, RemovalReason::outsideScan);
        // Lookups run in order: duplicate copy, large file, application, leftover, tree folder. A
        // path listed in more than one is staged as the first that has it.
        if (auto copy = copies_.find(path); copy != copies_.end()) {
            const auto& [group, listed] = copy->second;
            // Each copy is sized by the group's bytes per copy, and the group's first keeper is
            // attached as its keeper.
            StagedItem item{listedCopy(*listed, group->eachBytes), std::nullopt, true, {}, {}};
            item.listed.path = url.path;
            for (const DuplicateCopy& other : group->copies)
                if (other.isKeeper) {
                    item.keeper = listedCopy(other, group->eachBytes);
                    break;
                }
            return item;
        }
        if (auto file = largeFiles_.find(path); file != largeFiles_.end()) {
            StagedItem item{listedFile(url.path), std::nullopt, false, {}, {}};
            item.listed.allocatedBytes = file->second->bytes;
            item.listed.device = file->second->device;
            item.listed.inode = file->second->inode;
            item.listed.modified = file->second->modified;
            return item;
        }
        if (auto app = apps_.find(path); app != apps_.end()) {
            const InstalledApp& found = *app->second;
            // A scan saved before the kind was kept: the kind it has now.
            std::optional<ListedItem> now = found.isFolder ? std::nullopt : sources_.readItem(url.path);
            if (!found.isFolder && !now) return refused(url.path, RemovalReason::notListed);
            StagedItem item;
            item.listed.path = url.path;
            item.listed.kind = found.isFolder ? (*found.isFolder ? S_IFDIR : S_IFREG) : now->kind;
            item.listed.device = found.device;
            item.listed.inode = found.inode;
            item.application = url.path;
            return item;
        }
        if (auto place = supportPlaces.find(path); place != supportPlaces.end()) {
            // Listed by the confirmation: as it is now.
            if (std::optional<ListedItem> now = sources_.readItem(url.path))
                return {std::move(*now), std::nullopt, false, {}, place->second};
            return refused(url.path, RemovalReason::notListed);
        }
        // Anything else must be a folder node of the tree.
        if (std::optional<StagedItem> node = browseItem(sources_.scan, path)) {
            node->listed.path = url.path;
            return *node;
        }
        return refused(url.path, RemovalReason::notListed);
    }

    // The leftovers of the applications among `urls` (not the applications
    // themselves), each with the path of its application.
    std::unordered_map<std::string, std::string> supportPlaces(const std::vector<FileURL>& urls) const {
        std::unordered_map<std::string, std::string> places;
        // Without a leftovers port, no leftovers are recognised.
        if (!sources_.leftovers) return places;
        for (const FileURL& url : urls) {
            auto app = apps_.find(key(url));
            if (app == apps_.end()) continue;
            for (const FileURL& place : sources_.leftovers(app->second->url))
                if (key(place) != app->first) places.try_emplace(key(place), app->second->url.path);
        }
        return places;
    }

private:
    // For example, "/Apps/Tool.app/" and "/Apps/Tool.app" share the key "/Apps/Tool.app".
    static std::string key(const FileURL& url) { return trimTrailingSlashes(url.path); }

    // Held by reference: a Listings lives only for one stagedItems call.
    const StagingSources& sources_;
    std::unordered_map<std::string, const LargeFile*> largeFiles_;
    std::unordered_map<std::string, const InstalledApp*> apps_;
    std::unordered_map<std::string, std::pair<const DuplicateGroup*, const DuplicateCopy*>> copies_;
    std::unordered_set<std::string> cachePlaces_;
};

}  // namespace

bool liesInScannedFolder(const std::string& given, const ScanResult& scan, const Layout& layout) {
    const std::string path = trimTrailingSlashes(given);
    // Strictly: a scan root itself is not inside, so it cannot be staged.
    for (const std::string& root : layout.scanRoots)
        if (isStrictlyWithin(path, trimTrailingSlashes(root))) return true;
    // The boot volume's root is the tree's "/": only the other volumes count.
    for (const VolumeRoot& root : scan.volumeRoots)
        if (!root.id.empty() && root.id != "/" && isStrictlyWithin(path, trimTrailingSlashes(root.id))) return true;
    return false;
}

std::optional<StagedItem> browseItem(const ScanResult& scan, const std::string& id) {
    const NodePtr& tree = scan.tree;
    if (!tree || id == tree->id || id.find(foldMark) != std::string::npos) return std::nullopt;
    for (const VolumeRoot& root : scan.volumeRoots)
        if (root.id == id) return std::nullopt;
    const NodePtr node = nodeWithID(tree, id);
    if (!node) return std::nullopt;
    // Files are no nodes of the tree: a node is a folder, dated by its newest entry.
    StagedItem item;
    item.listed.path = id;
    item.listed.kind = S_IFDIR;
    item.listed.newestEntry = NewestEntryDate{node->modified};
    return item;
}

std::vector<StagedItem> stagedItems(const std::vector<PlanAction>& actions, const StagingSources& sources) {
    const Listings listings(sources);
    std::vector<StagedItem> items;
    for (const PlanAction& action : actions) {
        // Action kinds other than DeleteContents and Trash add no items.
        if (const auto* contents = std::get_if<PlanAction::DeleteContents>(&action.value)) {
            for (const FileURL& url : contents->urls) items.push_back(listings.folderToEmpty(url));
        } else if (const auto* trash = std::get_if<PlanAction::Trash>(&action.value)) {
            // Leftovers are recognised only for applications in this same action.
            const std::unordered_map<std::string, std::string> support = listings.supportPlaces(trash->urls);
            for (const FileURL& url : trash->urls) items.push_back(listings.item(url, support));
        }
    }
    return items;
}

std::vector<StagedItem> asStaged(std::vector<StagedItem> current, const std::vector<StagedItem>& staged) {
    std::unordered_map<std::string, const StagedItem*> byPath;
    // The first staged item for a path wins. Current items with no match stay as listed now, and
    // their order is kept.
    for (const StagedItem& item : staged) byPath.try_emplace(trimTrailingSlashes(item.listed.path), &item);
    for (StagedItem& item : current)
        if (auto found = byPath.find(trimTrailingSlashes(item.listed.path)); found != byPath.end()) item = *found->second;
    return current;
}

}  // namespace spanwell
