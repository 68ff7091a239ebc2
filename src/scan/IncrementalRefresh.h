#pragma once

#include <cstdint>
#include <set>
#include <stop_token>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "model/DirectoryNode.h"
#include "model/ScanRecords.h"
#include "scan/FileScanner.h"
#include "scan/ScanResult.h"
#include "scan/ScanServices.h"

namespace spanwell {

// Brings a saved scan up to date, to what a full scan would find: re-measures
// only the topmost known folders that hold a changed path, grafts them into
// the old tree (correcting every ancestor by the difference), patches the
// size index and large files, and reads the cheap parts (categories,
// cleanable locations, applications, login items, snapshots, volumes, Trash)
// again. A scan root that is gone or excluded since the scan leaves the tree,
// and one that was not walked is walked. Changed paths that are not
// absolute, hold "." or "..", lie outside the scan roots or inside an
// excluded folder that the walk meets are ignored. Throws CancellationError
// (tested before each folder) or what the walk throws; never returns a
// half-patched result.
ScanResult applyIncrementalChanges(const ScanResult& old, const std::set<std::string>& changedPaths,
                                   uint64_t newEventId, const FileScanner& scanner, const ScanServices& services,
                                   std::stop_token stop = {});

// Whether `path` is `root` or lies below it. The empty root holds every path,
// "/" every absolute one.
bool pathIsWithin(std::string_view path, std::string_view root);

// Adds the id of every node below and at `node`, except those of synthetic
// grouping nodes (ids holding U+200B).
void collectNodeIDs(const NodePtr& node, std::unordered_set<std::string>& ids);

// The folders to walk again for `changed`: each path's nearest known ancestor
// (never "/"), else the first root holding it; paths outside every root are
// dropped. Shortest first, none inside another.
std::vector<std::string> topmostChangedDirectories(const std::set<std::string>& changed,
                                                   const std::unordered_set<std::string>& knownIds,
                                                   const std::vector<std::string>& roots);

// `tree` with the node of `replacement`'s id replaced and its ancestors'
// bytes and file counts moved by the difference; null when no node has that id.
// Folders folded into a "smaller items" entry are found there too.
NodePtr graftSubtree(const NodePtr& tree, const NodePtr& replacement);

// `index` without the keys within `folder`.
SizeIndex pruneSizeIndex(const SizeIndex& index, std::string_view folder);

// Stable sort: shortest first by character count.
void sortPathsByLength(std::vector<std::string>& paths);

}  // namespace spanwell
