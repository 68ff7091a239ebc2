#include "model/DirectoryNode.h"

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <iterator>
#include <utility>

#include "base/SaturatingMath.h"
#include "platform/CurrentLocale.h"

namespace spanwell {

namespace {

// A node on the current search path and the index of the next child to try.
struct Frame {
    const NodePtr* node;
    size_t next = 0;
};

// Depth-first below `root` through the children that `accept` lets in, in
// stored order, keeping the path in a list instead of recursing. `visit`
// sees the path each time a child is entered; its first result ends the search.
template <typename Accept, typename Visit>
auto searchBelow(const NodePtr& root, Accept accept, Visit visit) -> decltype(visit(std::vector<Frame>{})) {
    std::vector<Frame> path{{&root}};
    while (!path.empty()) {
        Frame& top = path.back();
        const auto& children = (*top.node)->children;
        const NodePtr* descend = nullptr;
        while (!descend && children && top.next < children->size()) {
            const NodePtr& child = (*children)[top.next++];
            if (accept(*child)) descend = &child;
        }
        if (!descend) {
            path.pop_back();
            continue;
        }
        path.push_back({descend});
        if (auto result = visit(path)) return result;
    }
    return {};
}

std::vector<NodePtr> nodesOf(const std::vector<Frame>& path) {
    std::vector<NodePtr> nodes;
    nodes.reserve(path.size());
    for (const Frame& frame : path) nodes.push_back(*frame.node);
    return nodes;
}

// A saved tree is read back from disk, so its counts are not trusted to keep
// the subtraction in range.
int64_t minus(int64_t a, int64_t b) { return saturatingSubtract(a, b); }

std::optional<size_t> indexOfChild(const DirectoryNode& node, std::string_view id) {
    const auto& children = *node.children;
    for (size_t i = 0; i < children.size(); ++i)
        if (children[i]->id == id) return i;
    return std::nullopt;
}

// Takes child `removedIndex` out of the last node of `path` and copies every
// node of the path above it with the changed child in place.
NodeRemoval removeFromPath(const std::vector<Frame>& path, size_t removedIndex) {
    const DirectoryNode& parent = **path.back().node;
    const DirectoryNode& removed = *(*parent.children)[removedIndex];
    const int64_t bytes = removed.bytes;
    const int64_t files = removed.fileCount;

    auto copy = std::make_shared<DirectoryNode>(parent);
    copy->children->erase(copy->children->begin() + static_cast<std::ptrdiff_t>(removedIndex));
    if (copy->children->empty()) copy->children.reset();
    copy->bytes = minus(copy->bytes, bytes);
    copy->fileCount = minus(copy->fileCount, files);
    NodePtr changed = std::move(copy);

    for (size_t level = path.size() - 1; level-- > 0;) {
        const Frame& frame = path[level];
        auto ancestor = std::make_shared<DirectoryNode>(**frame.node);
        // `next` has already moved past the child that was descended into.
        (*ancestor->children)[frame.next - 1] = std::move(changed);
        ancestor->bytes = minus(ancestor->bytes, bytes);
        ancestor->fileCount = minus(ancestor->fileCount, files);
        changed = std::move(ancestor);
    }
    return NodeRemoval{std::move(changed), bytes, files};
}

struct HashState {
    size_t value = 0x51ED270B27FD1A95ull;
    void feed(size_t part) { value ^= part + 0x9E3779B97F4A7C15ull + (value << 6) + (value >> 2); }
};

}  // namespace

DirectoryNode::~DirectoryNode() {
    if (!children || children->empty()) return;
    NodeList pending = std::move(*children);
    while (!pending.empty()) {
        NodePtr node = std::move(pending.back());
        pending.pop_back();
        // As the last owner, empty the child's list before letting it go, so
        // its own destructor has nothing left to recurse into.
        if (node && node.use_count() == 1 && node->children) {
            // Orders this against the reads of owners that let go on other threads.
            std::atomic_thread_fence(std::memory_order_acquire);
            auto& grandchildren = *const_cast<DirectoryNode&>(*node).children;
            std::move(grandchildren.begin(), grandchildren.end(), std::back_inserter(pending));
            grandchildren.clear();
        }
    }
}

std::string DirectoryNode::modifiedText() const { return modifiedText(Date::now()); }

std::string DirectoryNode::modifiedText(Date now) const {
    if (!modified) return "\u2014";
    if (isSameDay(*modified, now)) return formatShortTime(*modified);
    return formatDateSkeleton(*modified, "MMMd");
}

std::string_view foldHolder(std::string_view id) {
    const size_t mark = id.find("\u200B");
    if (mark == std::string_view::npos) return id;
    return mark <= 1 ? std::string_view("/") : id.substr(0, mark - 1);
}

NodePtr nodeWithID(const NodePtr& root, std::string_view id) {
    if (!root) return nullptr;
    std::vector<const NodePtr*> pending{&root};
    while (!pending.empty()) {
        const NodePtr& node = *pending.back();
        pending.pop_back();
        if (node->id == id) return node;
        // A folded group holds real items of its folder under ids of their own.
        if (!id.starts_with(foldHolder(node->id)) || !node->children) continue;
        for (auto child = node->children->rbegin(); child != node->children->rend(); ++child)
            pending.push_back(&*child);
    }
    return nullptr;
}

std::optional<std::vector<NodePtr>> breadcrumb(const NodePtr& root, std::string_view id) {
    if (!root) return std::nullopt;
    if (root->id == id) return std::vector<NodePtr>{root};
    // The prefix test sits on the child; "/" and the synthetic root's empty
    // id are always searched.
    auto leadsToTarget = [id](const DirectoryNode& child) {
        return child.id == "/" || child.id.empty() || id.starts_with(foldHolder(child.id));
    };
    return searchBelow(root, leadsToTarget, [id](const std::vector<Frame>& path) {
        return (*path.back().node)->id == id ? std::optional(nodesOf(path)) : std::nullopt;
    });
}

std::optional<NodeRemoval> removing(const NodePtr& root, std::string_view id) {
    if (!root || !root->children) return std::nullopt;
    if (auto index = indexOfChild(*root, id)) return removeFromPath({{&root}}, *index);
    // A child without a list cannot hold the target.
    auto mayHoldTarget = [id](const DirectoryNode& child) {
        return child.children && id.starts_with(foldHolder(child.id));
    };
    return searchBelow(root, mayHoldTarget, [id](const std::vector<Frame>& path) -> std::optional<NodeRemoval> {
        auto index = indexOfChild(**path.back().node, id);
        if (!index) return std::nullopt;
        return removeFromPath(path, *index);
    });
}

std::optional<std::vector<NodePtr>> sortedChildren(const DirectoryNode& node) {
    if (!node.children || node.children->empty()) return std::nullopt;
    std::vector<NodePtr> sorted(node.children->begin(), node.children->end());
    sortNodesBySize(sorted);
    return sorted;
}

void sortNodesBySize(std::span<NodePtr> nodes) {
    auto larger = [](const NodePtr& a, const NodePtr& b) { return a->bytes > b->bytes; };
    // Most lists are short, and a walk sorts one per folder: those are sorted
    // in place, where std::stable_sort would first take a buffer from the heap.
    constexpr size_t sortedInPlace = 32;
    if (nodes.size() > sortedInPlace) {
        std::stable_sort(nodes.begin(), nodes.end(), larger);
        return;
    }
    for (size_t i = 1; i < nodes.size(); ++i) {
        if (!larger(nodes[i], nodes[i - 1])) continue;
        NodePtr moving = std::move(nodes[i]);
        size_t to = i;
        for (; to > 0 && larger(moving, nodes[to - 1]); --to) nodes[to] = std::move(nodes[to - 1]);
        nodes[to] = std::move(moving);
    }
}

bool operator==(const DirectoryNode& a, const DirectoryNode& b) {
    // Iterative, so that comparing trees thousands of levels deep cannot
    // exhaust the stack.
    std::vector<std::pair<const DirectoryNode*, const DirectoryNode*>> pending{{&a, &b}};
    while (!pending.empty()) {
        auto [x, y] = pending.back();
        pending.pop_back();
        if (x == y) continue;  // a shared subtree
        if (x->id != y->id || x->name != y->name || x->bytes != y->bytes || x->fileCount != y->fileCount ||
            x->modified != y->modified || x->children.has_value() != y->children.has_value())
            return false;
        if (!x->children) continue;
        if (x->children->size() != y->children->size()) return false;
        for (size_t i = 0; i < x->children->size(); ++i)
            pending.emplace_back((*x->children)[i].get(), (*y->children)[i].get());
    }
    return true;
}

size_t hashValue(const DirectoryNode& node) {
    // Pre-order with an explicit stack feeds the fields in the same order as
    // a recursive walk would.
    HashState state;
    std::vector<const DirectoryNode*> pending{&node};
    while (!pending.empty()) {
        const DirectoryNode* current = pending.back();
        pending.pop_back();
        state.feed(std::hash<std::string_view>{}(current->id));
        state.feed(std::hash<std::string_view>{}(current->name));
        state.feed(static_cast<size_t>(current->bytes));
        state.feed(static_cast<size_t>(current->fileCount));
        state.feed(current->modified ? 1 : 0);
        // 0.0 and -0.0 are equal dates and must hash alike.
        if (current->modified) state.feed(std::hash<double>{}(current->modified->seconds + 0.0));
        state.feed(current->children ? 1 : 0);
        if (!current->children) continue;
        state.feed(current->children->size());
        for (auto child = current->children->rbegin(); child != current->children->rend(); ++child)
            pending.push_back(child->get());
    }
    return state.value;
}

}  // namespace spanwell
