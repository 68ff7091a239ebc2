#pragma once

// The walk shared by threads, behind walkTree: walkShared, how it goes, and
// the words for the ways a subtree moves between threads.

#include <string>

#include "scan/TreeWalk.h"
#include "scan/WalkResult.h"

namespace spanwell {

// How it goes. The calling thread lists the first levels of the tree (at
// most SharedWalk::upperLevels, and only while a level holds fewer than
// SharedWalk::sharesPerThread folders a thread). The folders of the level it
// stops at are walked in parts, about sharesPerThread a thread; every
// thread, the calling one included, takes parts in walk order and walks
// their folders one after another as trees of their own (OneThreadWalk).
// The calling thread then puts the tree together in walk order: a listed
// folder's files with several links and its large files are counted when a
// walk on one thread would count them, and each part is merged in its turn.
// The result is node for node the one a walk on one thread gives.
//
// Glossary: how a subtree moves between threads.
//   part          a run of folders of the level below the listed ones,
//                 walked by whichever thread takes it next; it counts files
//                 with several links in a record of its own (HardLinks
//                 that sees all those counted before it in walk order).
//   run           consecutive subfolders of one listed folder: what a part
//                 holds. A run never goes past its folder's last subfolder.
//   given         a thread with no part left to take waits; a walk that
//                 sees it waiting gives it the later half of the subfolders
//                 it has not entered yet in its shallowest folder that has
//                 some (GivenFolders, through the WorkShare). The giver takes
//                 their trees when it reaches them, or walks them itself
//                 when nobody took them yet (taken back).
//   walked again  a folder whose walk counted a file with several links
//                 that was counted before it meanwhile (by an earlier part,
//                 or by the giver before the folders it gave) is walked
//                 again, with the links counted so far: a part's folder by
//                 the calling thread when the part is merged, folders given
//                 by their giver. The counters take back the first walk.
//   merged        the calling thread adds a part's results to the walk's,
//                 folder by folder in walk order (mergeWalk), walking one
//                 again where needed; a giver merges the folders it gave
//                 the same way.
//   assembled     the calling thread makes the node of each listed folder
//                 from its own files and its subfolders' trees, merging
//                 each part when it reaches its first folder.
//
// Example, on two threads: the top /t holds a and b, and the first levels
// listed are /t, then /t/a and /t/b. Their subfolders a1 a2 a3 a4 b1 b2 are
// cut into runs, the parts [a1 a2] [a3 a4] [b1 b2]. Say the other thread
// takes [a1 a2], and the calling thread [a3 a4] and then [b1 b2]. Done with
// both while [a1 a2] is under way, the calling thread finds no part left and
// waits; the other thread, walking a2, sees it waiting and gives it the
// later half of a2's subfolders not entered yet, whose trees it takes when
// it reaches them. The calling thread assembles /t/a, merging [a1 a2] and
// [a3 a4]. Say a file in b2 is linked from a1 too: a1 counts it, being first
// in walk order, but b2 was walked before [a1 a2] was merged and counted it
// as well; so when [b1 b2] is merged, that walk of b2 is taken back from the
// counters and b2 is walked again. Last, /t/b and /t are assembled.

// Walks the tree at `path` from `topFd` (see walkTree) on `threads` threads,
// the calling one among them, into `out`. False, with `out` untouched, when
// the top cannot be read well enough to share its walk.
bool walkShared(const std::string& path, int topFd, const WalkContext& context, unsigned threads, WalkResult& out,
                const RootReports* reports);

}  // namespace spanwell
