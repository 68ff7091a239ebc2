#pragma once

// The one entry to walking a folder tree, walkTree, and what it is given:
// the context every folder of a walk shares (WalkContext) and where partial
// trees go (RootReports). walkTree picks the walk: one thread's
// (OneThreadWalk.h) or the shared one (SharedWalk.h); both yield a
// WalkResult (WalkResult.h).

#include <cstdint>
#include <functional>
#include <stop_token>
#include <string>
#include <vector>

#include "model/DirectoryNode.h"
#include "model/ScanRecords.h"
#include "platform/NoFollowPath.h"
#include "scan/HardLinks.h"
#include "scan/ScanResult.h"
#include "scan/TreeNodeBuilder.h"
#include "scan/WalkCounters.h"
#include "scan/WalkResult.h"

namespace spanwell {

// What every folder of a walk shares. The walk stays on the file system and
// in the mount of the folder it starts from.
struct WalkContext {
    const PathSet& excluded;
    const PathSet& sizeIndexPaths;
    WalkCounters& counters;
    std::stop_token stop;
    // Only the bytes and files below the top count (measureDirectory): no
    // node is made below it, and excluded files are left out as well.
    bool measureOnly = false;
    // The folders the other walks of the same scan start from. A folder met
    // below the top that is one of them (a scan root bound again inside
    // another, or holding another) is left out like a mount: its own walk
    // measures it, once.
    const std::vector<FileIdentity>* otherTops = nullptr;
    // The files with several links already counted, shared by the walks of
    // one scan; null: the walk counts each file once within itself.
    HardLinks* links = nullptr;
    // Threads that walk the tree at once (see walkTree); 0: one per processor
    // the process may use (workerThreads), at most walkThreadLimit.
    unsigned threads = 0;
};

inline constexpr unsigned walkThreadLimit = 8;

// Partial trees of a root: after each of its subfolders is done, when the
// throttle allows, `report` gets the root's node as it stands.
struct RootReports {
    WalkThrottle& throttle;
    std::function<void(const NodePtr&)> report;
};

// Walks the folder `path` depth first, from `folderFd`,
// an open descriptor of it that stays the caller's (-1: it could not be
// opened, and the walk yields it as an unreadable empty folder). The walk
// lists the folder through that descriptor, from its current position (so it
// is one opened for the walk), and never opens it again: a folder that may be
// listed but not searched is listed as its parent's walk would list it. The descent
// keeps its own stack of folders, so the thread's stack does not grow with
// the depth; each folder is opened relative to its parent's descriptor (or,
// when that was closed, below the nearest one still open, at worst
// `folderFd`), so the depth is not limited by the longest path either, and no
// path is resolved again from the top. Throws CancellationError or ScanError.
//
// A tree (not a measure) is walked on several threads when the context
// allows: the calling thread lists the first levels until there are enough
// subfolders to share, other threads walk those below (a thread left
// without work is given subfolders another has not entered yet), and the
// calling thread puts the tree together in walk order. The result is the one a walk
// on one thread gives: the same nodes in the same order, large files in walk
// order, and every file with several links counted at the first link in that
// order (a part of the tree whose links were already counted before it is
// walked again, in its turn). SharedWalk.h tells how.
WalkResult walkTree(const std::string& path, int folderFd, const WalkContext& context,
                    const RootReports* reports = nullptr);

// The same, opening `path` itself without following a link in its last component.
WalkResult walkTree(const std::string& path, const WalkContext& context, const RootReports* reports = nullptr);

// Descriptors the walk holds open at most (the caller's aside); the
// shallowest are closed (and reopened when needed) beyond it.
inline constexpr size_t walkDescriptorLimit = 128;

}  // namespace spanwell
