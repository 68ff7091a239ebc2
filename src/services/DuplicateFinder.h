#pragma once

#include <cstdint>
#include <stop_token>
#include <vector>

#include "base/FileURL.h"
#include "model/PlanRecords.h"
#include "platform/Layout.h"
#include "services/DuplicateCandidates.h"

namespace spanwell {

// Files below this logical size are never compared.
inline constexpr int64_t duplicateMinimumBytes = 5'000'000;

// The regular files below `roots` (searched in the order given; a root inside
// another, or the same folder twice, is searched once) whose contents are
// identical, one group per content. Each group lists its copies newest first,
// the newest being the keeper; a content that only the links of one file
// hold is no group; groups whose extra copies take the most bytes
// come first. Progress reports go to `progress` on the caller's thread:
// "Indexing candidates" every 2,000 candidates, "Hashing" every 5 size
// groups begun. Throws CancellationError, checked before each root, each
// listed entry and each size group (the files of a group already begun are
// hashed first); no other error leaves it. `layout` gives the home folder
// that reports show as "~", and the folders never searched: its home trash
// and Spanwell's own data and settings folders are left out of every root,
// as are the trash folders at the tops of file systems.
std::vector<DuplicateGroup> findDuplicates(const std::vector<FileURL>& roots, const DuplicateProgress& progress,
                                           std::stop_token stop = {}, const Layout& layout = Layout::current());

// findDuplicates over the layout's home folders (Documents, Downloads,
// Desktop, Movies, Pictures, Music) that exist. With `lowPriority`, the
// calling thread (and the threads it hashes on) read at low disk priority
// until the search ends.
std::vector<DuplicateGroup> findDuplicatesInHomeFolders(bool lowPriority, const DuplicateProgress& progress,
                                                        std::stop_token stop = {},
                                                        const Layout& layout = Layout::current());

}  // namespace spanwell
