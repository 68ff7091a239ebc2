#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/Date.h"
#include "model/NodeText.h"

namespace spanwell {

struct DirectoryNode;
// Scan trees can hold a million nodes, so subtrees are shared, never copied:
// a changed tree copies only the nodes on the changed path.
using NodePtr = std::shared_ptr<const DirectoryNode>;
// A node's children; made while a tree's nodes are made, the list lies beside them.
using NodeList = std::vector<NodePtr, NodeAllocator<NodePtr>>;

// One folder (or folded group of folders) of the size tree. `id` is the full
// path and every id below a node begins with that node's id.
//
// Make shared nodes with std::make_shared<DirectoryNode>(...) (not
// make_shared<const DirectoryNode>) and do not watch them through weak_ptr:
// the destructor takes over the child lists of nodes it is the last owner of.
struct DirectoryNode {
    NodeText id;
    NodeText name;
    int64_t bytes = 0;
    int64_t fileCount = 0;
    std::optional<Date> modified;
    // Absent for a node without children; an empty list is a different value.
    std::optional<NodeList> children;

    DirectoryNode() = default;
    DirectoryNode(const DirectoryNode&) = default;
    DirectoryNode(DirectoryNode&&) noexcept = default;
    DirectoryNode& operator=(const DirectoryNode&) = default;
    DirectoryNode& operator=(DirectoryNode&&) noexcept = default;
    // Releases the subtree without recursing once per level, so that a chain
    // thousands of folders deep cannot exhaust the stack.
    ~DirectoryNode();

    // "—" when unknown, the time of day when it is today, else month and day.
    std::string modifiedText() const;
    std::string modifiedText(Date now) const;
};

// The folder whose items a node stands for: for an entry that folds a
// folder's small items together (its id holds U+200B after the folder's "/"),
// that folder, whose real items it holds; any other id unchanged.
std::string_view foldHolder(std::string_view id);

// The node with id `id` below (or at) `root`, searching only branches whose
// id (a folded group: its holding folder) is a text prefix of `id`; null when
// there is none.
NodePtr nodeWithID(const NodePtr& root, std::string_view id);

// The nodes from `root` down to the node with id `id`, both included.
std::optional<std::vector<NodePtr>> breadcrumb(const NodePtr& root, std::string_view id);

struct NodeRemoval {
    NodePtr node;  // the changed copy of the root
    int64_t bytes;
    int64_t fileCount;
};
// A copy of `root` without the node `id`, its bytes and file count taken off
// every ancestor. The root itself is never removed. Only the nodes on the
// path are copied; every other subtree is shared with `root`.
std::optional<NodeRemoval> removing(const NodePtr& root, std::string_view id);

// The children largest first; nothing when the list is absent or empty.
std::optional<std::vector<NodePtr>> sortedChildren(const DirectoryNode& node);
// Largest `bytes` first; equal sizes keep their order.
void sortNodesBySize(std::span<NodePtr> nodes);

// Structural equality over all six fields, recursively over the children.
bool operator==(const DirectoryNode& a, const DirectoryNode& b);
size_t hashValue(const DirectoryNode& node);

}  // namespace spanwell

template <>
struct std::hash<spanwell::DirectoryNode> {
    size_t operator()(const spanwell::DirectoryNode& node) const { return spanwell::hashValue(node); }
};
