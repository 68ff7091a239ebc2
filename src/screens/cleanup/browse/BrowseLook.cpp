/*
 * Turns the store's scan and sizes into what the browse screen draws: percentages and their
 * colours, crumb lists and which crumbs fit, context-menu states, inspector figures, confirmation
 * texts and column widths. Every function here is free-standing and keeps no state; each reads the
 * store or its arguments and returns a value, so the model, delegate, breadcrumb bar and inspector
 * can call them in any order. Sizes come from the store's diskBytes, and shares divide them by a
 * parent's or a volume's total.
 */
#include "screens/cleanup/browse/BrowseLook.h"

#include <algorithm>

#include "base/FileURL.h"
#include "base/PathText.h"
#include "model/Formatters.h"
#include "platform/Localization.h"
#include "screens/cleanup/browse/ShownName.h"
#include "store/BrowseReveal.h"

namespace spanwell {

namespace {

// The fixed columns: size, files, modified.
constexpr int sizeWidth = 96;
constexpr int filesWidth = 78;
constexpr int modifiedWidth = 96;
// Name and share are the flexible columns: the ideal values set the ratio in which the leftover
// width is split, the minimums are the floors each keeps.
constexpr int nameMinimum = 220;
constexpr int nameIdeal = 360;
constexpr int shareMinimum = 90;
constexpr int shareIdeal = 130;

// A volume root's id is not under the joined root's id, so its parent cannot be derived from its
// path; shareOfParent measures it against the tree's root instead.
bool isVolumeRoot(const ScanResult& scan, std::string_view id) {
    return std::any_of(scan.volumeRoots.begin(), scan.volumeRoots.end(),
                       [&id](const VolumeRoot& root) { return root.id == id; });
}

}  // namespace

double shareOfParent(const OstrelStore& store, const DirectoryNode& node, const DirectoryNode* holder) {
    const ScanResult& scan = store.scan.get();
    const NodePtr& tree = scan.tree;
    // Without a tree there is nothing to compare against; the root itself is its own whole. Both
    // read as a full 100.
    if (!tree || node.id == tree->id) return 100;
    // The tree's root is the fallback parent: it stays for volume roots and for ids whose derived
    // parent folder the tree does not hold.
    const DirectoryNode* parent = tree.get();
    if (!isVolumeRoot(scan, node.id)) {
        // Trailing slashes are trimmed before the last component is dropped to get the parent's
        // id.
        const std::string parentID = parentFolder(trimTrailingSlashes(node.id));
        // A matching holder avoids nodeWithID, which searches the tree from the root for every
        // cell drawn.
        if (holder && holder->id == parentID) parent = holder;
        else if (NodePtr found = nodeWithID(tree, parentID)) parent = found.get();
    }
    const int64_t parentBytes = store.diskBytes(*parent);
    // A parent with nothing on disk gives 0 instead of dividing by zero.
    if (parentBytes <= 0) return 0;
    // For example, a node of 250 bytes on disk in a parent of 1000 gives 250 / 1000 * 100 = 25.
    return static_cast<double>(store.diskBytes(node)) / static_cast<double>(parentBytes) * 100;
}

NamedColor shareColor(double share) {
    // Checked from the top down: 45 is red, 20 is orange, 17.9 takes the accent.
    if (share >= 40) return NamedColor::red;
    if (share >= 18) return NamedColor::orange;
    return NamedColor::accent;
}

std::string shareHelp(double share) { return localizedFormat("%@% of its parent folder", {formatOneDecimal(share)}); }

double swatchRadius(const DirectoryNode& node) { return node.children ? 2.0 : 3.5; }

bool isTreeRoot(const OstrelStore& store, const DirectoryNode& node) {
    const NodePtr& tree = store.scan->tree;
    // With no tree, no node is the root.
    return tree && node.id == tree->id;
}

std::vector<Crumb> breadcrumbCrumbs(const std::vector<NodePtr>& path) {
    std::vector<Crumb> crumbs;
    crumbs.reserve(path.size());
    // Only the last node of the path is marked current; an empty path gives no crumbs.
    for (size_t i = 0; i < path.size(); ++i)
        crumbs.push_back({std::string(path[i]->id), shownName(path[i]->name), i + 1 == path.size()});
    return crumbs;
}

std::vector<size_t> fittingCrumbs(const std::vector<double>& widths, double ellipsisWidth, double available) {
    const size_t count = widths.size();
    std::vector<size_t> shown;
    double all = 0;
    for (double width : widths) all += width;
    // With two or fewer crumbs there is no middle to drop, so they are all shown even when they
    // overflow.
    if (all <= available || count <= 2) {
        for (size_t i = 0; i < count; ++i) shown.push_back(i);
        return shown;
    }
    // The root and the current crumb stay; the ones before the current crumb
    // join them from the nearest while there is room.
    double used = widths.front() + ellipsisWidth + widths.back();
    size_t first = count - 1;
    while (first > 1 && used + widths[first - 1] <= available) used += widths[--first];
    shown.push_back(0);
    for (size_t i = first; i < count; ++i) shown.push_back(i);
    return shown;
}

std::string scanFilesText(const OstrelStore& store) {
    const NodePtr& tree = store.scan->tree;
    // Without a tree this reads as zero files.
    return localizedFormat("%@ files", {formatCompactCount(tree ? tree->fileCount : 0)});
}

BrowseMenu browseMenu(const std::vector<std::string>& ids, std::string_view treeID,
                      const std::function<bool(const std::string& id)>& canTrash) {
    BrowseMenu menu;
    // A click on empty space applies to the whole tree, so its id is the one revealed.
    menu.revealID = ids.empty() ? std::string(treeID) : ids.front();
    menu.revealEnabled = revealedPath(menu.revealID).has_value();
    if (ids.empty()) return menu;
    menu.offersTrash = true;
    menu.trashID = ids.front();
    // An empty canTrash function leaves the entry disabled instead of being called.
    menu.trashEnabled = canTrash && canTrash(menu.trashID);
    return menu;
}

std::optional<std::string> browseFailureText(const std::optional<BrowseRemovalFailure>& failure,
                                             std::string_view shownID) {
    // Without a failure, or with one for another item than the one shown, there is nothing to say.
    if (!failure || failure->id != shownID) return std::nullopt;
    return localizedFormat("Not moved to the Trash: %@", {failure->failure});
}

InspectorFigures inspectorFigures(const OstrelStore& store, const DirectoryNode& node) {
    InspectorFigures figures;
    figures.name = shownName(node.name);
    // The joined root of several volumes has no path to show; a folded group
    // of small items shows the folder that holds them (its id is no path).
    if (const std::optional<std::string> path = revealedPath(node.id))
        figures.path = shownName(displayPath(FileURL(*path)));
    figures.size = formatBytes(store.diskBytes(node));
    figures.shareOfVolume = shareOfVolumeText(store, node);
    figures.files = formatCompactCount(node.fileCount);
    return figures;
}

std::string shareOfVolumeText(const OstrelStore& store, const DirectoryNode& node) {
    const int64_t total = store.scan->volume.total;
    // A total below one byte would divide by zero or be meaningless, so the text is "0".
    if (total < 1) return "0";
    // For example, 50 bytes on disk of a 500-byte total gives 10 (shown with one fraction digit).
    return formatOneDecimal(static_cast<double>(store.diskBytes(node)) / static_cast<double>(total) * 100);
}

std::string trashQuestion(const DirectoryNode& node) {
    return localizedFormat("Move \u201C%@\u201D to the Trash?", {shownName(node.name)});
}

std::string trashMessage(const DirectoryNode& node) {
    return localizedFormat(
        "\u201C%@\u201D and everything inside it moves to the Trash. You can put it back until you empty it; the "
        "space is freed then.",
        {shownName(node.name)});
}

std::array<int, 5> browseColumnWidths(int available) {
    // The fixed columns take 96 + 78 + 96 = 270; what is left is shared by name and share.
    const int flexible = available - sizeWidth - filesWidth - modifiedWidth;
    int name = nameMinimum;
    int share = shareMinimum;
    // At or below 310 left over, both columns keep their minimums and the five together are wider
    // than the table.
    if (flexible > nameMinimum + shareMinimum) {
        // The name takes its 360/490 part of the leftover, then the share takes the rest (at least
        // 90), then the name is recomputed so the share's floor comes out of the name. Example:
        // available 600 gives 330 left, name 242, share 90, name 240.
        name = std::max(nameMinimum, flexible * nameIdeal / (nameIdeal + shareIdeal));
        share = std::max(shareMinimum, flexible - name);
        name = std::max(nameMinimum, flexible - share);
    }
    // The order matches the model's columns: name, size, share, files, modified.
    return {name, sizeWidth, share, filesWidth, modifiedWidth};
}

}  // namespace spanwell
