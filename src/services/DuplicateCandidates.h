#pragma once

#include <cstdint>
#include <functional>
#include <stop_token>
#include <string>
#include <vector>

#include "scan/ScanProgress.h"

namespace spanwell {

// A file large enough to be compared, as the listing of its folder saw it.
struct DuplicateCandidate {
    std::string path;
    int64_t size = 0;
    uint64_t device = 0;
    uint64_t inode = 0;
};

struct DuplicateCandidates {
    std::vector<DuplicateCandidate> files;  // in the order found
    std::string lastReportedPath;           // the path of the last report, "" when none was made
};

using DuplicateProgress = std::function<void(const ScanProgress&)>;

// The regular files of at least `minimumBytes` below each folder of `roots`,
// in order: each folder's own files first, then its subfolders in listing
// order, depth first. Hidden entries count; symbolic links are neither listed
// nor followed; packages are not entered; as in the scan's walk, the search
// stays on each root's file system and mount. A folder reached again (through
// another root or a bind mount) is listed once, so that one directory entry
// is one candidate. An unreadable folder is passed over. Nothing is taken
// from the folders of `leftOut` (the folders they lead to), nor from a
// trash folder at the top of a file system (isTopTrashName): a root that is
// or lies in one is not searched, and the search does not enter one.
// Every `reportEvery` candidates, `progress` gets the "Indexing candidates"
// report with that candidate's path (home shown as "~"). Throws
// CancellationError before a root or an entry once `stop` is triggered.
DuplicateCandidates findDuplicateCandidates(const std::vector<std::string>& roots,
                                            const std::vector<std::string>& leftOut, int64_t minimumBytes,
                                            int64_t reportEvery, const DuplicateProgress& progress,
                                            const std::stop_token& stop, const std::string& home);

}  // namespace spanwell
