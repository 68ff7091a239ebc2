#pragma once

#include <array>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "model/DirectoryNode.h"
#include "model/NamedColor.h"
#include "store/OstrelStore.h"

namespace spanwell {

// What the Browse by size screen and its folder inspector show, from the
// store's values. Sizes are sizes on disk (the store's diskBytes), never a
// node's raw bytes.

// The node's share of its parent folder in percent: 100 for the tree's root;
// a volume root against the tree's root; any other node against the folder of
// its id without the last component (the tree's root when the tree has no
// such folder); 0 when the parent has nothing on disk. `holder`, when given,
// is the node that holds `node` in the tree: it is used when its id is the
// parent's id, which saves the search.
double shareOfParent(const OstrelStore& store, const DirectoryNode& node, const DirectoryNode* holder = nullptr);
// Red from 40 %, orange from 18 %, else the accent colour.
NamedColor shareColor(double share);
// The meter's tooltip: "12.5% of its parent folder".
std::string shareHelp(double share);

// A file (no child list) shows as a dot, a folder as a rounded square: the
// corner radius of the 7-point swatch.
double swatchRadius(const DirectoryNode& node);
// The tree's root (the first row) is named in semibold.
bool isTreeRoot(const OstrelStore& store, const DirectoryNode& node);

// One crumb of the breadcrumb bar: a node of the path from the root down to
// the selection; the last one (the selection) is `current`.
struct Crumb {
    std::string id;
    std::string name;  // shown on one line
    bool current = false;
    friend bool operator==(const Crumb&, const Crumb&) = default;
};
std::vector<Crumb> breadcrumbCrumbs(const std::vector<NodePtr>& path);
// Which crumbs are drawn when `widths[i]` is the width crumb i takes (with
// the chevron before it) and `available` the room: all that fit; when they do
// not, the root, an ellipsis and as many of the last crumbs as fit beside
// them (the current crumb always). The indexes of the crumbs drawn, in order;
// a gap between two of them is where the ellipsis stands.
std::vector<size_t> fittingCrumbs(const std::vector<double>& widths, double ellipsisWidth, double available);
// "1.3M files": every file of the scan, whatever is selected.
std::string scanFilesText(const OstrelStore& store);

// The table's context menu, for the ids a click applies to (none on empty space).
struct BrowseMenu {
    std::string revealID;          // "Show in File Manager" asks the store to show this item
    bool revealEnabled = false;    // false where the item is no path (the joined root of volumes)
    bool offersTrash = false;      // a divider and "Move to Trash" follow
    bool trashEnabled = false;
    std::string trashID;  // selected, then trashed, when "Move to Trash" is chosen
    friend bool operator==(const BrowseMenu&, const BrowseMenu&) = default;
};
// `treeID` is the id of the scan's tree: revealed for a click on empty space.
// "Move to Trash" is enabled where `canTrash` (the store's rule) allows it.
BrowseMenu browseMenu(const std::vector<std::string>& ids, std::string_view treeID,
                      const std::function<bool(const std::string& id)>& canTrash);

// What the inspector says of the last browse removal that was refused or
// failed, while it shows that item; nothing otherwise.
std::optional<std::string> browseFailureText(const std::optional<BrowseRemovalFailure>& failure,
                                             std::string_view shownID);

// The figures of the folder inspector for the node it shows.
struct InspectorFigures {
    std::string name;
    std::string path;           // home as "~"
    std::string size;           // on disk
    std::string shareOfVolume;  // shown with the unit "%"
    std::string files;
    friend bool operator==(const InspectorFigures&, const InspectorFigures&) = default;
};
InspectorFigures inspectorFigures(const OstrelStore& store, const DirectoryNode& node);
// The node's size on disk against the boot volume's total, in percent with
// one fraction digit; "0" when the total is below one byte.
std::string shareOfVolumeText(const OstrelStore& store, const DirectoryNode& node);
// The confirmation before "Move to Trash": its question and its message.
std::string trashQuestion(const DirectoryNode& node);
std::string trashMessage(const DirectoryNode& node);

// The widths of the five columns (name, size, share, files, modified) in a
// table `available` wide: size, files and modified are fixed; name and share
// share the rest as 360 to 130, never below 220 and 90.
std::array<int, 5> browseColumnWidths(int available);

}  // namespace spanwell
