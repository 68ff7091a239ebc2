#pragma once

// What a walk of a folder tree yields (WalkResult), and the one way two such
// results are merged (mergeWalk), with the two rules a size index can take
// another's values by (SizeIndexRule).

#include <cstdint>
#include <vector>

#include "model/DirectoryNode.h"
#include "model/ScanRecords.h"
#include "scan/HardLinks.h"
#include "scan/ScanResult.h"

namespace spanwell {

// What walking a folder tree yields: a walk of one folder (walkTree), the
// walk of a scan's roots or of another volume (FileScanner::scan, measure),
// the walk of one folder again (FileScanner::refresh).
struct WalkResult {
    NodePtr root;                       // the tree walked; null for a folder gone when opened
    std::vector<LargeFile> largeFiles;  // in walk order, until a caller sorts them
    SizeIndex sizeIndex;
    int64_t unreadableDirectories = 0;
    // What the walk counted in the walk's counters: folders, and their own
    // bytes (what the counters take back when a folder is walked again).
    int64_t directoriesVisited = 0;
    int64_t visitedBytes = 0;
    // The files with several links, where each is counted. A walk counts
    // them in its WalkContext::links, so walkTree leaves this empty; the
    // scanner fills it from that record.
    std::vector<CountedLink> hardLinks;
    // How the walk was shared between threads; all 0 on one thread.
    struct Sharing {
        int64_t parts = 0;         // runs of folders below the first levels, each walked apart
        int64_t foldersGiven = 0;  // folders one walk gave another thread, whose trees it took
        // Folders walked again, or by the walk that gave them away: a file with
        // several links in them was counted before them meanwhile.
        int64_t foldersWalkedAgain = 0;
    } sharing;
};

// How a size index takes in the values of another on a path both hold.
enum class SizeIndexRule {
    // The value already there stays. Within one scan a later walk never
    // replaces what an earlier one measured, as a walk on one thread keeps
    // the first value a path got: the parts of a shared walk, the scan's
    // roots and its other volumes.
    firstStays,
    // The incoming value wins: a refresh's walk of a folder replaces what
    // the older scan measured there.
    newerReplaces,
};

// Takes `from`'s entries into `into` by `rule`.
void mergeSizeIndex(SizeIndex& into, SizeIndex&& from, SizeIndexRule rule);

// Adds `from`, walked after what `into` holds, to `into`. Each field's rule:
//   root                  untouched: where a tree goes is the caller's (a
//                         child of a folder, a scan root, a graft)
//   largeFiles            appended, so walk order holds
//   sizeIndex             by `rule` (see SizeIndexRule)
//   unreadableDirectories added
//   directoriesVisited    added
//   visitedBytes          added
//   hardLinks             appended: each walk counted its own files
//   sharing               added, field by field
// The sums saturate. `from` is left empty but for its root.
void mergeWalk(WalkResult& into, WalkResult&& from, SizeIndexRule rule);

}  // namespace spanwell
