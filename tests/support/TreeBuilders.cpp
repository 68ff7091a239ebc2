/*
 * Builds DirectoryNode trees for tests and reads ids back out of them. leaf and folder derive the
 * name from the id, and folder sums its children's totals, while node takes every field as given;
 * chain stacks folders over a single leaf.
 */
#include "support/TreeBuilders.h"

#include <utility>

namespace spanwell::testing {

namespace {

// "/a/b" gives "b"; an id with no slash, or one ending in a slash, is returned whole.
std::string nameOf(const std::string& id) {
    size_t slash = id.rfind('/');
    if (slash == std::string::npos || slash + 1 == id.size()) return id;
    return id.substr(slash + 1);
}

}  // namespace

NodePtr leaf(std::string id, int64_t bytes, int64_t fileCount, std::optional<Date> modified) {
    DirectoryNode node;
    node.name = nameOf(id);
    node.id = std::move(id);
    node.bytes = bytes;
    node.fileCount = fileCount;
    node.modified = modified;
    return std::make_shared<DirectoryNode>(std::move(node));
}

NodePtr folder(std::string id, std::vector<NodePtr> children, int64_t ownBytes, int64_t ownFiles) {
    DirectoryNode node;
    node.name = nameOf(id);
    node.id = std::move(id);
    node.bytes = ownBytes;
    node.fileCount = ownFiles;
    // Children already hold their subtree totals, so only direct children are added. Own bytes of
    // 2 over leaves of 10 and 5 give 17 bytes and 2 files.
    for (const NodePtr& child : children) {
        node.bytes += child->bytes;
        node.fileCount += child->fileCount;
    }
    node.children.emplace(children.begin(), children.end());
    return std::make_shared<DirectoryNode>(std::move(node));
}

NodePtr node(std::string id, std::string name, int64_t bytes, int64_t fileCount, std::optional<Date> modified,
             std::optional<std::vector<NodePtr>> children) {
    DirectoryNode made;
    made.id = std::move(id);
    made.name = std::move(name);
    made.bytes = bytes;
    made.fileCount = fileCount;
    made.modified = modified;
    if (children) made.children.emplace(children->begin(), children->end());
    return std::make_shared<DirectoryNode>(std::move(made));
}

NodePtr chain(size_t depth, const std::function<std::string(size_t)>& idAt, int64_t bottomBytes) {
    // depth must be at least 1. For depth 3 the loop wraps leaf idAt(2) in folder idAt(1), then in
    // idAt(0), each level carrying bottomBytes and one file.
    NodePtr node = leaf(idAt(depth - 1), bottomBytes);
    for (size_t level = depth - 1; level-- > 0;) node = folder(idAt(level), {std::move(node)});
    return node;
}

std::string nestedPath(size_t level) {
    std::string path;
    path.reserve(2 * (level + 1));
    for (size_t i = 0; i <= level; ++i) path += "/d";
    return path;
}

std::vector<std::string> idsOf(std::span<const NodePtr> nodes) {
    std::vector<std::string> ids;
    for (const NodePtr& node : nodes) ids.emplace_back(node->id);
    return ids;
}

std::vector<std::string> childIdsOf(const NodePtr& node) {
    return node && node->children ? idsOf(*node->children) : std::vector<std::string>{};
}

// Depth-first with its own stack, so deep chains need no recursion. Null entries are skipped, and
// with duplicate ids the first one popped wins.
NodePtr findNode(const NodePtr& top, const std::string& id) {
    std::vector<NodePtr> work{top};
    while (!work.empty()) {
        NodePtr node = work.back();
        work.pop_back();
        if (!node) continue;
        if (node->id == id) return node;
        if (node->children)
            for (const auto& child : *node->children) work.push_back(child);
    }
    return nullptr;
}

}  // namespace spanwell::testing
