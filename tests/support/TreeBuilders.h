#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "model/DirectoryNode.h"
#include "base/Date.h"

// Small trees for tests: names are the text after the last "/", and a
// folder's counts are its own plus its children's, as a scan makes them.
namespace spanwell::testing {

NodePtr leaf(std::string id, int64_t bytes, int64_t fileCount = 1, std::optional<Date> modified = {});
// `children` stay in the given order; an empty list stays an empty list.
NodePtr folder(std::string id, std::vector<NodePtr> children, int64_t ownBytes = 0, int64_t ownFiles = 0);
// `depth` nested folders, each the only child of the one above, with the id
// `idAt(level)` (level 0 is the returned top); the bottom one is a leaf of
// `bottomBytes` holding one file.
NodePtr chain(size_t depth, const std::function<std::string(size_t)>& idAt, int64_t bottomBytes);
// A node with every field given as it is: nothing is derived from the id or
// summed from the children.
NodePtr node(std::string id, std::string name, int64_t bytes, int64_t fileCount, std::optional<Date> modified,
             std::optional<std::vector<NodePtr>> children);
// A copy of `top` (sharing its children) that calls `onFreed` once it is
// freed, on the thread that frees it. Inline, so that the desktop
// application's tests may use it alone.
inline NodePtr watched(const NodePtr& top, std::function<void()> onFreed) {
    return std::shared_ptr<DirectoryNode>(new DirectoryNode(*top), [onFreed = std::move(onFreed)](DirectoryNode* node) {
        delete node;
        onFreed();
    });
}
// "/d/d/…/d" with `level` + 1 components: every id a prefix of the ones below.
std::string nestedPath(size_t level);

// The ids of `nodes`, in order.
std::vector<std::string> idsOf(std::span<const NodePtr> nodes);
// The ids of the children of `node`, in order; none for a leaf or no node.
std::vector<std::string> childIdsOf(const NodePtr& node);
// The node with exactly this id, searched through every branch of `top`;
// nullptr when there is none.
NodePtr findNode(const NodePtr& top, const std::string& id);

}  // namespace spanwell::testing
