#include "scan/IncrementalRefresh.h"

#include <algorithm>
#include <optional>
#include <utility>

#include "base/SaturatingMath.h"
#include "platform/Cancellation.h"
#include "base/PathText.h"
#include "scan/Catalogue.h"
#include "scan/ExcludedPaths.h"
#include "scan/HardLinks.h"
#include "scan/StorageCategories.h"
#include "scan/TreeNodeBuilder.h"
#include "scan/WalkResult.h"

namespace spanwell {

namespace {

constexpr std::string_view zeroWidthSpace = "\u200B";

size_t characterCount(std::string_view text) {
    return std::count_if(text.begin(), text.end(), [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; });
}

// An absolute path without "." or ".." parts: anything else could name a
// place outside the folder it seems to lie in.
bool isPlainAbsolute(std::string_view path) {
    if (path.empty() || path.front() != '/') return false;
    size_t start = 1;
    while (start <= path.size()) {
        size_t end = path.find('/', start);
        if (end == std::string_view::npos) end = path.size();
        std::string_view part = path.substr(start, end - start);
        if (part == "." || part == "..") return false;
        start = end + 1;
    }
    return true;
}

// The boot volume's measured node: the tree itself or its child "/".
NodePtr measuredRoot(const NodePtr& tree) {
    if (tree->id == "/") return tree;
    if (tree->children)
        for (const NodePtr& child : *tree->children)
            if (child->id == "/") return child;
    return tree;
}

// The tree (root), size index, large files and hard links as they are being
// patched. The counts it gathers are not the scan's: a refresh keeps the old
// unreadable count.
struct WorkingScan : WalkResult {
    explicit WorkingScan(const ScanResult& old) {
        root = old.tree;
        sizeIndex = old.sizeIndex;
        largeFiles = old.largeFiles;
        hardLinks = old.hardLinks.value_or(std::vector<CountedLink>{});
    }

    void dropWithin(std::string_view folder) {
        sizeIndex = pruneSizeIndex(sizeIndex, folder);
        std::erase_if(largeFiles, [&](const LargeFile& file) {
            return pathIsWithin(withoutOneTrailingSlash(file.url.path), folder);
        });
        std::erase_if(hardLinks, [&](const CountedLink& link) { return pathIsWithin(link.path, folder); });
    }

    // Takes a walk of `folder` in place of what was known below it; the
    // figures of its ancestors in the tree (not those of the folders above it
    // on another volume) move by what it changed, in the size index too.
    void replace(const std::string& folder, WalkResult walked) {
        const std::optional<std::vector<NodePtr>> ancestors = breadcrumb(root, walked.root->id);
        if (NodePtr grafted = graftSubtree(root, walked.root)) {
            const int64_t change = saturatingSubtract(grafted->bytes, root->bytes);
            root = std::move(grafted);
            for (size_t i = 0; ancestors && i + 1 < ancestors->size(); ++i)
                if (auto indexed = sizeIndex.find(std::string_view((*ancestors)[i]->id)); indexed != sizeIndex.end())
                    indexed->second = std::max<int64_t>(0, saturatingAdd(indexed->second, change));
        }
        dropWithin(folder);
        mergeWalk(*this, std::move(walked), SizeIndexRule::newerReplaces);
    }
};

// Makes the measured root's children the scan roots as a full scan would
// find them now: a root that is gone (or now excluded) leaves the tree, and
// one that was not walked is walked. Returns the roots walked.
std::vector<std::string> followScanRoots(WorkingScan& scan, const std::vector<std::string>& roots,
                                         const FileScanner& scanner, const FileScanner::RefreshSetup& setup,
                                         const std::stop_token& stop) {
    std::vector<std::string> walked;
    const NodePtr measured = measuredRoot(scan.root);
    if (measured->id != "/") return walked;  // no scan roots below it to follow
    NodeList children;
    bool changed = false;
    if (measured->children)
        for (const NodePtr& child : *measured->children) {
            if (std::find(roots.begin(), roots.end(), child->id) != roots.end()) {
                children.push_back(child);
                continue;
            }
            scan.dropWithin(child->id);
            changed = true;
        }
    for (const std::string& root : roots) {
        if (std::any_of(children.begin(), children.end(), [&](const NodePtr& c) { return c->id == root; })) continue;
        throwIfCancelled(stop);
        WalkResult rescanned = scanner.refresh(root, setup, stop, scan.hardLinks);
        children.push_back(rescanned.root);
        scan.replace(root, std::move(rescanned));
        walked.push_back(root);
        changed = true;
    }
    if (!changed) return walked;
    auto joined = std::make_shared<DirectoryNode>();
    joined->id = measured->id;
    joined->name = measured->name;
    joined->modified = measured->modified;
    for (const NodePtr& child : children) {
        joined->bytes = saturatingAdd(joined->bytes, child->bytes);
        joined->fileCount = saturatingAdd(joined->fileCount, child->fileCount);
    }
    sortNodesBySize(children);
    joined->children = std::move(children);
    if (NodePtr grafted = graftSubtree(scan.root, joined)) scan.root = std::move(grafted);
    return walked;
}

// The node of the tree whose id is `id`: the tree itself or one of the
// volume trees joined below it.
NodePtr volumeTree(const NodePtr& tree, const std::string& id) {
    if (tree->id == id) return tree;
    if (tree->id.empty() && tree->children)
        for (const NodePtr& child : *tree->children)
            if (child->id == id) return child;
    return nullptr;
}

}  // namespace

bool pathIsWithin(std::string_view path, std::string_view root) {
    return root.empty() || isWithin(path, root);
}

void collectNodeIDs(const NodePtr& node, std::unordered_set<std::string>& ids) {
    std::vector<const DirectoryNode*> work{node.get()};
    while (!work.empty()) {
        const DirectoryNode* current = work.back();
        work.pop_back();
        if (current->id.find(zeroWidthSpace) == std::string::npos) ids.emplace(current->id);
        if (current->children)
            for (const NodePtr& child : *current->children) work.push_back(child.get());
    }
}

std::vector<std::string> topmostChangedDirectories(const std::set<std::string>& changed,
                                                   const std::unordered_set<std::string>& knownIds,
                                                   const std::vector<std::string>& roots) {
    std::set<std::string> found;
    std::vector<std::string> inOrder;  // the set's order, for the stable sort
    for (const std::string& original : changed) {
        std::string path = withoutOneTrailingSlash(original);
        if (std::none_of(roots.begin(), roots.end(), [&](const std::string& r) { return pathIsWithin(path, r); }))
            continue;
        std::optional<std::string> taken;
        for (std::string current = path;;) {
            if (knownIds.count(current)) {
                taken = current;
                break;
            }
            size_t slash = current.rfind('/');
            if (current == "/" || slash == std::string::npos || slash == 0) break;
            current.resize(slash);
        }
        if (!taken)
            for (const std::string& root : roots)
                if (pathIsWithin(path, root)) {
                    taken = root;
                    break;
                }
        if (taken && found.insert(*taken).second) inOrder.push_back(*taken);
    }
    sortPathsByLength(inOrder);
    std::vector<std::string> kept;
    for (const std::string& path : inOrder)
        if (std::none_of(kept.begin(), kept.end(), [&](const std::string& k) { return pathIsWithin(path, k); }))
            kept.push_back(path);
    return kept;
}

NodePtr graftSubtree(const NodePtr& tree, const NodePtr& replacement) {
    if (tree->id == replacement->id) return replacement;
    if (!pathIsWithin(replacement->id, foldHolder(tree->id)) || !tree->children) return nullptr;
    NodeList children = *tree->children;
    std::optional<size_t> changedAt;
    NodePtr grafted;
    for (size_t i = 0; i < children.size(); ++i)
        if (children[i]->id == replacement->id) {
            changedAt = i;
            grafted = replacement;
            break;
        }
    if (!changedAt)
        for (size_t i = 0; i < children.size(); ++i) {
            const NodePtr& child = children[i];
            if (!child->id.empty() && !pathIsWithin(replacement->id, foldHolder(child->id))) continue;
            if ((grafted = graftSubtree(child, replacement))) {
                changedAt = i;
                break;
            }
        }
    if (!changedAt) return nullptr;
    const NodePtr old = children[*changedAt];
    children[*changedAt] = grafted;
    auto copy = std::make_shared<DirectoryNode>();
    copy->id = tree->id;
    copy->name = tree->name;
    copy->modified = tree->modified;
    copy->bytes = saturatingAdd(tree->bytes, saturatingSubtract(grafted->bytes, old->bytes));
    copy->fileCount = saturatingAdd(tree->fileCount, saturatingSubtract(grafted->fileCount, old->fileCount));
    copy->children = std::move(children);
    return copy;
}

SizeIndex pruneSizeIndex(const SizeIndex& index, std::string_view folder) {
    SizeIndex kept;
    for (const auto& [key, bytes] : index)
        if (!pathIsWithin(key, folder)) kept.emplace_hint(kept.end(), key, bytes);
    return kept;
}

void sortPathsByLength(std::vector<std::string>& paths) {
    std::stable_sort(paths.begin(), paths.end(),
                     [](const std::string& a, const std::string& b) { return characterCount(a) < characterCount(b); });
}

ScanResult applyIncrementalChanges(const ScanResult& old, const std::set<std::string>& changedPaths,
                                   uint64_t newEventId, const FileScanner& scanner, const ScanServices& services,
                                   std::stop_token stop) {
    const Layout& layout = scanner.layout();
    // The other volumes the scan walked are refreshed on their own file
    // systems, from their own tops.
    std::vector<std::string> volumeTops;
    for (const VolumeRoot& volume : old.volumeRoots)
        if (!volume.id.empty() && volume.id != "/") volumeTops.push_back(volume.id);
    const FileScanner::RefreshSetup setup = scanner.refreshSetup(std::move(volumeTops));
    // The user's exclusions hold here as in a full scan: an excluded root is
    // not a root, and a change inside an excluded folder is not looked at.
    const PathSet& excluded = setup.excluded;
    std::vector<std::string> roots;
    for (const std::string& root : setup.roots)
        if (!excluded.count(root)) roots.push_back(root);

    WorkingScan scan(old);
    const std::vector<std::string> walkedRoots = followScanRoots(scan, roots, scanner, setup, stop);
    if (!changedPaths.empty()) {
        std::set<std::string> changed;
        for (const std::string& raw : changedPaths) {
            std::string path = withoutOneTrailingSlash(raw);
            if (!isPlainAbsolute(path) || isExcludedFromWalk(path, excluded, roots)) continue;
            if (std::any_of(walkedRoots.begin(), walkedRoots.end(),
                            [&](const std::string& root) { return pathIsWithin(path, root); }))
                continue;  // walked whole just now
            // A folder gone, or now a link, a file or another mount, is
            // walked from the nearest folder above it that the scan would
            // enter, which leaves it out as the scan does.
            changed.insert(FileScanner::reachableFolder(path, setup));
        }
        std::unordered_set<std::string> knownIds;
        collectNodeIDs(scan.root, knownIds);
        for (const std::string& folder : topmostChangedDirectories(changed, knownIds, roots)) {
            throwIfCancelled(stop);
            WalkResult rescanned = scanner.refresh(folder, setup, stop, scan.hardLinks);
            // The top of another volume keeps the volume's name.
            for (const VolumeRoot& volume : old.volumeRoots)
                if (volume.id == folder && volume.id != "/") rescanned.root = withName(rescanned.root, volume.name);
            scan.replace(folder, std::move(rescanned));
        }
    }
    NodePtr tree = std::move(scan.root);
    SizeIndex sizeIndex = std::move(scan.sizeIndex);
    std::vector<LargeFile> largeFiles = std::move(scan.largeFiles);

    const int64_t measured = measuredRoot(tree)->bytes;
    sizeIndex["/"] = measured;
    sortLargeFilesBySize(largeFiles);

    ScanResult result = old;
    result.categories = storageCategories(sizeIndex, measured, layout);
    result.temporaryItems = measureTemporaryItems(sizeIndex, layout, excluded);
    result.apps = services.readInstalledApps(sizeIndex);
    result.loginItems = services.readLoginItems();
    result.snapshots = services.readSnapshots();
    result.volumes = services.readMountedVolumes();
    if (auto boot = services.readBootVolume()) result.volume = *boot;
    result.trashBytes = services.readTrashBytes();
    result.scannedAt = Date::now();
    result.measuredBytes = measured;
    result.fsEventsSinceId = newEventId;
    for (VolumeRoot& root : result.volumeRoots)
        if (root.id == "/") {
            root.used = std::max<int64_t>(0, saturatingSubtract(result.volume.total, result.volume.free));
            root.measuredBytes = measured;
        } else if (NodePtr volume = volumeTree(tree, root.id)) {
            root.measuredBytes = volume->bytes;
        }
    result.tree = std::move(tree);
    result.sizeIndex = std::move(sizeIndex);
    result.largeFiles = std::move(largeFiles);
    HardLinks::sortByPath(scan.hardLinks);
    result.hardLinks.reset();
    if (!scan.hardLinks.empty()) result.hardLinks = std::move(scan.hardLinks);
    return result;
}

}  // namespace spanwell
