#pragma once

#include <cstdint>
#include <functional>
#include <stop_token>
#include <string>
#include <vector>

#include "model/DirectoryNode.h"
#include "model/ScanRecords.h"
#include "scan/ScanResult.h"
#include "scan/TreeNodeBuilder.h"
#include "scan/WalkCounters.h"

namespace spanwell {

// What walking one folder yields.
struct TreePartial {
    NodePtr node;
    std::vector<LargeFile> largeFiles;  // in walk order
    SizeIndex sizeIndex;
    int64_t unreadable = 0;
};

// What every folder of a walk shares.
struct WalkContext {
    const PathSet& excluded;
    const PathSet& sizeIndexPaths;
    uint64_t device = 0;  // subfolders on another device are left out
    WalkCounters& counters;
    std::stop_token stop;
};

// Partial trees of a root: after each of its subfolders is done, when the
// throttle allows, `report` gets the root's node as it stands.
struct RootReports {
    WalkThrottle& throttle;
    std::function<void(const NodePtr&)> report;
};

// Walks `path` depth first on the calling thread. The descent keeps its own
// stack of folders, so the thread's stack does not grow with the depth; each
// folder is opened relative to its parent's descriptor, so the depth is not
// limited by the longest path either. Throws CancellationError or ScanError.
TreePartial walkTree(const std::string& path, const WalkContext& context, const RootReports* reports = nullptr);

// Descriptors the walk holds open at most; the shallowest are closed (and
// reopened when needed) beyond it.
inline constexpr size_t walkDescriptorLimit = 128;

}  // namespace spanwell
