/*
 * Presents the scan's size tree to a tree view without copying it. Each row is an Entry made on
 * demand by childEntry when index() first asks for it; the Entry's pointer travels inside the
 * QModelIndex, and parent() climbs back through Entry::parent. A sentinel entry, top_, stands
 * above the root so the root is the only top-level row. setTree swaps in a new tree by dropping
 * every Entry inside a model reset, then hands the old tree to the store to free on a worker. Cell
 * values are computed per request from the node and the store.
 */
#include "screens/cleanup/browse/BrowseTreeModel.h"

#include <algorithm>
#include <utility>

#include "app/style/Texts.h"
#include "app/style/Typography.h"
#include "model/Formatters.h"
#include "screens/cleanup/browse/BrowseLook.h"
#include "screens/cleanup/browse/ShownName.h"
#include "store/OstrelStore.h"

namespace spanwell {

// Entries form a tree that mirrors only the rows visited so far; their QModelIndex internal
// pointers stay valid until the next reset.
struct BrowseTreeModel::Entry {
    const DirectoryNode* node = nullptr;  // kept alive by the model's tree
    // Null only for the top sentinel.
    Entry* parent = nullptr;
    int row = 0;
    // One place per child, filled when the view first asks for that row.
    std::vector<std::unique_ptr<Entry>> children;
};

BrowseTreeModel::BrowseTreeModel(const OstrelStore& store, QObject* parent)
    : QAbstractItemModel(parent), store_(store), top_(std::make_unique<Entry>()) {}

BrowseTreeModel::~BrowseTreeModel() = default;

void BrowseTreeModel::setTree(NodePtr root) {
    // The same tree pointer returns early, so the view keeps its expansion and selection
    // untouched.
    if (root == tree_) return;
    beginResetModel();
    // A fresh sentinel frees every Entry, and with it every raw node pointer held by an index,
    // inside the reset.
    top_ = std::make_unique<Entry>();
    rowsMade_ = 0;
    // The old tree is held in replaced until the reset has ended, so it can be handed over instead
    // of being freed here.
    NodePtr replaced = std::exchange(tree_, std::move(root));
    endResetModel();
    // This model may be the old tree's last owner: its nodes are freed on a worker.
    store_.releaseOnWorker(std::move(replaced));
}

BrowseTreeModel::Entry* BrowseTreeModel::entryOf(const QModelIndex& index) const {
    // An invalid index stands for the level above the root, which is the sentinel.
    return index.isValid() ? static_cast<Entry*>(index.internalPointer()) : top_.get();
}

BrowseTreeModel::Entry* BrowseTreeModel::childEntry(Entry& parent, int row) const {
    const bool isTop = &parent == top_.get();
    // The sentinel has one child when a tree is set; a node has as many as its child list, and a
    // file has none.
    const size_t count = isTop ? (tree_ ? 1 : 0) : (parent.node->children ? parent.node->children->size() : 0);
    // A row out of range gives null, which index() turns into an invalid index.
    if (row < 0 || static_cast<size_t>(row) >= count) return nullptr;
    // The slot vector is sized to the child count; existing slots are kept, and empty ones are
    // filled below when first asked for.
    if (parent.children.size() != count) parent.children.resize(count);
    std::unique_ptr<Entry>& child = parent.children[static_cast<size_t>(row)];
    // Once made, an Entry is reused, so repeated calls for the same row hand out the same pointer.
    if (!child) {
        child = std::make_unique<Entry>();
        child->node = isTop ? tree_.get() : (*parent.node->children)[static_cast<size_t>(row)].get();
        child->parent = &parent;
        child->row = row;
        // A mutable counter, since entries are made from const methods.
        ++rowsMade_;
    }
    return child.get();
}

QModelIndex BrowseTreeModel::index(int row, int column, const QModelIndex& parent) const {
    if (column < 0 || column >= columnCount_) return {};
    // Only name-column indexes have children, as the tree view expects; asking through another
    // column gives nothing.
    if (parent.isValid() && parent.column() != nameColumn) return {};
    Entry* child = childEntry(*entryOf(parent), row);
    // The Entry pointer goes into the index, where entryOf reads it back.
    return child ? createIndex(row, column, child) : QModelIndex();
}

QModelIndex BrowseTreeModel::parent(const QModelIndex& child) const {
    if (!child.isValid()) return {};
    Entry* parent = entryOf(child)->parent;
    // The root's parent is the sentinel, which maps to an invalid index so the root is top-level.
    if (!parent || parent == top_.get()) return {};
    return createIndex(parent->row, nameColumn, parent);
}

int BrowseTreeModel::rowCount(const QModelIndex& parent) const {
    if (!parent.isValid()) return tree_ ? 1 : 0;
    if (parent.column() != nameColumn) return 0;
    const DirectoryNode* node = entryOf(parent)->node;
    // The count comes from the node's child list directly, without making entries for the rows.
    return node->children ? static_cast<int>(node->children->size()) : 0;
}

int BrowseTreeModel::columnCount(const QModelIndex&) const { return columnCount_; }

// An empty child list means no expander, the same as for a file.
bool BrowseTreeModel::hasChildren(const QModelIndex& parent) const { return rowCount(parent) > 0; }

QModelIndex BrowseTreeModel::indexOf(std::string_view id) const {
    // breadcrumb gives the nodes from the root down to the node with id, or nothing when the tree
    // does not hold it.
    std::optional<std::vector<NodePtr>> path = breadcrumb(tree_, id);
    if (!path) return {};
    // The path's first node is the root, which is always row 0 at the top.
    QModelIndex at = index(0, nameColumn);
    for (size_t level = 1; level < path->size(); ++level) {
        const DirectoryNode* wanted = (*path)[level].get();
        // At each level the wanted node's row is found by pointer identity among the current
        // node's children; index() then makes its entry. A node at depth 2 takes two such
        // searches.
        const NodeList& children = *entryOf(at)->node->children;
        const auto found = std::find_if(children.begin(), children.end(),
                                        [wanted](const NodePtr& child) { return child.get() == wanted; });
        // A node missing from its parent's list gives an invalid index instead of a wrong row.
        if (found == children.end()) return {};
        at = index(static_cast<int>(found - children.begin()), nameColumn, at);
    }
    return at;
}

const DirectoryNode* BrowseTreeModel::nodeAt(const QModelIndex& index) const {
    return index.isValid() ? entryOf(index)->node : nullptr;
}

std::string BrowseTreeModel::idAt(const QModelIndex& index) const {
    const DirectoryNode* node = nodeAt(index);
    return node ? std::string(node->id) : std::string();
}

double BrowseTreeModel::share(const Entry& entry) const {
    const Entry* holder = entry.parent;
    // The sentinel is no node, so the root's share gets no holder; shareOfParent gives the root
    // 100 anyway.
    return shareOfParent(store_, *entry.node, holder && holder != top_.get() ? holder->node : nullptr);
}

QVariant BrowseTreeModel::displayText(const Entry& entry, int column) const {
    const DirectoryNode& node = *entry.node;
    switch (column) {
    case nameColumn: return fromUtf8(shownName(node.name));
    case sizeColumn: return fromUtf8(formatBytes(store_.diskBytes(node)));
    case shareColumn: return fromUtf8(formatOneDecimal(share(entry)) + "%");
    case filesColumn: return fromUtf8(formatCompactCount(node.fileCount));
    case modifiedColumn: return fromUtf8(node.modifiedText());
    default: return {};
    }
}

QVariant BrowseTreeModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid()) return {};
    const Entry& entry = *entryOf(index);
    const DirectoryNode& node = *entry.node;
    const int column = index.column();
    switch (role) {
    case Qt::DisplayRole: return displayText(entry, column);
    case Qt::ToolTipRole:
        if (column == shareColumn) return fromUtf8(shareHelp(share(entry)));
        return {};
    case Qt::TextAlignmentRole:
        if (column == sizeColumn || column == filesColumn || column == modifiedColumn)
            return QVariant::fromValue(Qt::Alignment(Qt::AlignRight | Qt::AlignVCenter));
        return QVariant::fromValue(Qt::Alignment(Qt::AlignLeft | Qt::AlignVCenter));
    case Qt::FontRole:
        // The size column is always semibold; the name only on the root's row.
        if (column == sizeColumn || (column == nameColumn && isTreeRoot(store_, node)))
            return textFont(TextStyle::body, QFont::DemiBold);
        return textFont(TextStyle::body);
    // The id's bytes are copied as they are, with no text decoding.
    case idRole: return QByteArray(node.id.data(), static_cast<qsizetype>(node.id.size()));
    case shareRole: return share(entry);
    // The share is recomputed for every request; the colour follows shareColor's thresholds.
    case shareColorRole: return static_cast<int>(shareColor(share(entry)));
    // A file is a node without a child list; a folder with an empty list is not a file.
    case isFileRole: return !node.children.has_value();
    default: return {};
    }
}

QVariant BrowseTreeModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal) return {};
    // Header alignment matches the cells below it.
    if (role == Qt::TextAlignmentRole)
        return QVariant::fromValue(Qt::Alignment(
            (section == sizeColumn || section == filesColumn || section == modifiedColumn ? Qt::AlignRight
                                                                                          : Qt::AlignLeft) |
            Qt::AlignVCenter));
    if (role != Qt::DisplayRole) return {};
    switch (section) {
    case nameColumn: return localizedText("Name");
    case sizeColumn: return localizedText("Size");
    case shareColumn: return localizedText("Share of parent");
    case filesColumn: return localizedText("Files");
    case modifiedColumn: return localizedText("Modified");
    default: return {};
    }
}

Qt::ItemFlags BrowseTreeModel::flags(const QModelIndex& index) const {
    if (!index.isValid()) return Qt::NoItemFlags;
    Qt::ItemFlags flags = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    // Marks files so the view draws no expander and never asks them for children.
    if (!entryOf(index)->node->children) flags |= Qt::ItemNeverHasChildren;
    return flags;
}

}  // namespace spanwell
