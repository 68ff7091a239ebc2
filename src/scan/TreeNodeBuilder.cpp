#include "scan/TreeNodeBuilder.h"

#include <algorithm>
#include <span>
#include <utility>

#include "base/SaturatingMath.h"
#include "base/PathText.h"
#include "scan/FileKind.h"

namespace spanwell {

namespace {

// Marks the synthetic entries: no real path holds U+200B after a "/".
constexpr std::string_view syntheticMark = "\u200B";

std::string nodeName(const std::string& path) {
    if (path == "/") return path;
    size_t slash = path.rfind('/');
    if (slash == std::string::npos) return path;
    std::string name = path.substr(slash + 1);
    return name.empty() ? path : name;
}

int64_t sumBytes(std::span<const NodePtr> nodes, size_t from = 0) {
    int64_t sum = 0;
    for (size_t i = from; i < nodes.size(); ++i) sum = saturatingAdd(sum, nodes[i]->bytes);
    return sum;
}

int64_t sumFiles(std::span<const NodePtr> nodes, size_t from = 0) {
    int64_t sum = 0;
    for (size_t i = from; i < nodes.size(); ++i) sum = saturatingAdd(sum, nodes[i]->fileCount);
    return sum;
}

std::shared_ptr<DirectoryNode> newNode(NodeBlocks* blocks) {
    return blocks ? blocks->make() : std::make_shared<DirectoryNode>();
}

std::shared_ptr<DirectoryNode> syntheticNode(const std::string& folder, std::string_view kind, std::string name,
                                             int64_t bytes, int64_t fileCount, NodeBlocks* blocks) {
    // Relies on the redirect: the node's id and name lie in `blocks`.
    NodeBlocks::RedirectThreadNodeMemory intoBlocks(blocks);
    auto node = newNode(blocks);
    node->id.reserve(folder.size() + 1 + syntheticMark.size() + kind.size());
    node->id.append(folder);
    if (folder != "/") node->id.push_back('/');
    node->id.append(syntheticMark).append(kind);
    node->name = std::move(name);
    node->bytes = bytes;
    node->fileCount = fileCount;
    return node;
}

// The small children folded into one "smaller items" entry (with a "more
// tiny items" entry last when there are more than the cap).
NodePtr foldSmallChildren(const std::string& folder, NodeList small, int64_t smallBytes,
                          NodeBlocks* blocks) {
    const size_t count = small.size();
    sortNodesBySize(small);
    int64_t smallFiles = sumFiles(small);
    if (count > smallChildCap) {
        auto more = syntheticNode(folder, "more", std::to_string(count - smallChildCap) + " more tiny items",
                                  sumBytes(small, smallChildCap), sumFiles(small, smallChildCap), blocks);
        small.resize(smallChildCap);
        small.push_back(std::move(more));
    }
    auto smaller =
        syntheticNode(folder, "smaller", std::to_string(count) + " smaller items", smallBytes, smallFiles, blocks);
    smaller->children = std::move(small);
    return smaller;
}

}  // namespace

LargeFile* FolderTally::addFile(std::string_view name, int64_t allocatedBytes, const std::optional<Date>& accessed,
                                const std::optional<Date>& modified) {
    ownBytes_ = saturatingAdd(ownBytes_, allocatedBytes);
    ++fileCount_;
    if (allocatedBytes < largeFileThreshold) return nullptr;
    LargeFile file;
    file.url = FileURL(childPath(path_, name));
    file.bytes = allocatedBytes;
    file.lastAccess = accessed ? *accessed : modified ? *modified : Date::distantPast();
    file.kind = fileKind(name, false);
    largeFiles_.push_back(std::move(file));
    return &largeFiles_.back();
}

bool FolderTally::isExcluded(std::string_view name) {
    if (excluded_.empty()) return false;
    size_t old = appendChildName(path_, name);
    bool excluded = excluded_.count(path_) != 0;
    path_.resize(old);
    return excluded;
}

FolderContents folderContents(const std::string& folderPath, const DirectoryEntries& entries,
                              uint64_t walkDevice, const PathSet& excluded) {
    FolderContents contents;
    std::string scratch = folderPath;
    FolderTally tally(scratch, walkDevice, excluded, contents.largeFiles);
    for (const auto& child : entries.children)
        if (tally.add(child)) contents.subfolders.push_back({childPath(folderPath, child.name), child.isPackage});
    contents.ownBytes = tally.ownBytes();
    contents.fileCount = tally.fileCount();
    contents.newest = tally.newest();
    return contents;
}

NodePtr makeFolderNode(const std::string& path, NodeList children, int64_t ownBytes,
                       int64_t fileCount, std::optional<Date> newest, NodeBlocks* blocks) {
    // Relies on the redirect: the node's id and name, and the lists made
    // here (and in foldSmallChildren), lie in `blocks` beside the nodes.
    NodeBlocks::RedirectThreadNodeMemory intoBlocks(blocks);
    auto node = newNode(blocks);
    node->id = path;
    node->name = nodeName(path);
    node->bytes = saturatingAdd(ownBytes, sumBytes(children));
    node->fileCount = fileCount;
    node->modified = newest;

    // Most folders have no small children, or one: nothing to fold.
    size_t smallCount = 0;
    for (const auto& child : children) smallCount += child->bytes < smallChildThreshold;
    if (smallCount >= 2) {
        // The small ones stay in `children`, in their order; the big ones move out.
        NodeList big;
        big.reserve(children.size() - smallCount + 1);
        size_t kept = 0;
        for (size_t i = 0; i < children.size(); ++i) {
            if (children[i]->bytes >= smallChildThreshold)
                big.push_back(std::move(children[i]));
            else if (kept++ != i)
                children[kept - 1] = std::move(children[i]);
        }
        children.resize(kept);
        int64_t smallBytes = sumBytes(children);
        // Empty small children carry nothing worth showing: their bytes and
        // files are already in this node's counts.
        if (smallBytes > 0) big.push_back(foldSmallChildren(path, std::move(children), smallBytes, blocks));
        children = std::move(big);
    }
    if (!children.empty()) {
        sortNodesBySize(children);
        node->children = std::move(children);
    }
    return node;
}

NodePtr withName(const NodePtr& node, const std::string& name) {
    auto named = std::make_shared<DirectoryNode>(*node);
    named->name = name;
    return named;
}

NodePtr withoutChildren(const NodePtr& node, NodeBlocks* blocks) {
    if (!node->children) return node;
    // Relies on the redirect: the leaf's id and name lie in `blocks`.
    NodeBlocks::RedirectThreadNodeMemory intoBlocks(blocks);
    auto leaf = newNode(blocks);
    leaf->id = node->id;
    leaf->name = node->name;
    leaf->bytes = node->bytes;
    leaf->fileCount = node->fileCount;
    leaf->modified = node->modified;
    return leaf;
}

}  // namespace spanwell
