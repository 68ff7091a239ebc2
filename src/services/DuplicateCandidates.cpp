#include "services/DuplicateCandidates.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <climits>
#include <optional>
#include <set>
#include <utility>

#include "model/Formatters.h"
#include "platform/Cancellation.h"
#include "platform/FileDescriptor.h"
#include "platform/Localization.h"
#include "platform/NoFollowPath.h"
#include "platform/Paths.h"
#include "platform/Trash.h"
#include "base/PathText.h"
#include "scan/DirectoryReader.h"
#include "scan/TreeNodeBuilder.h"

namespace spanwell {

namespace {

class CandidateSearch {
public:
    CandidateSearch(const std::vector<std::string>& leftOut, int64_t minimumBytes, int64_t reportEvery,
                    const DuplicateProgress& progress, const std::stop_token& stop, const std::string& home)
        : minimumBytes_(minimumBytes), reportEvery_(reportEvery), progress_(progress), stop_(stop), home_(home),
          stage_(localized("Indexing candidates")) {
        for (const std::string& folder : leftOut) {
            struct stat status;
            if (::stat(folder.c_str(), &status) == 0 && S_ISDIR(status.st_mode))
                leftOut_.emplace(static_cast<uint64_t>(status.st_dev), static_cast<uint64_t>(status.st_ino));
        }
        // Taken for listed already, they are never entered.
        listed_ = leftOut_;
    }

    void searchRoot(const std::string& root);
    DuplicateCandidates take() { return std::move(found_); }

private:
    // A folder still to list, below the one at `depth` of the lineage.
    struct Pending {
        std::string path;
        size_t depth;
        uint64_t inode;
    };

    void listFolder(int fd, const std::string& path, size_t depth, uint64_t inode);
    // Whether the folder at `root` is, or lies in, a folder left out.
    bool liesInLeftOut(const std::string& root) const;

    const int64_t minimumBytes_;
    const int64_t reportEvery_;
    const DuplicateProgress& progress_;
    const std::stop_token& stop_;
    const std::string& home_;
    const std::string stage_;
    DirectoryReader reader_;
    FolderLineage lineage_;
    // Every folder listed, by device and inode: a folder reached again (the
    // same folder as another root, or inside one) is not listed twice, so
    // each directory entry is one candidate at most, never its own copy.
    std::set<std::pair<uint64_t, uint64_t>> listed_;
    std::set<std::pair<uint64_t, uint64_t>> leftOut_;  // the folders of `leftOut`, by device and inode
    bool rootIsMountTop_ = false;
    DuplicateCandidates found_;
    std::vector<Pending> pending_;  // the next one last
};

// The walk's rule: the search stays on the root's file system and mount.
// Subfolders are opened below the root's descriptor in one call, never
// through a link or another mount; a folder whose path reaches PATH_MAX is
// left alone, since none of its files could be opened by path to be read.
void CandidateSearch::searchRoot(const std::string& root) {
    if (liesInLeftOut(root)) return;
    UniqueFd rootFd(openFolderAt(AT_FDCWD, root.c_str()));
    struct stat status;
    if (!rootFd || ::fstat(rootFd.get(), &status) != 0) return;
    lineage_.reset(static_cast<uint64_t>(status.st_dev));
    // The walk stays on the root's mount: the root is the only top of a
    // file system it can meet, with the trash folders there.
    rootIsMountTop_ = isMountRoot(rootFd.get());
    const size_t relativeStart = root == "/" ? 1 : root.size() + 1;
    listFolder(rootFd.get(), root, 0, static_cast<uint64_t>(status.st_ino));
    while (!pending_.empty()) {
        Pending next = std::move(pending_.back());
        pending_.pop_back();
        UniqueFd fd(openFolderBelow(rootFd.get(), next.path.substr(relativeStart)));
        if (fd) listFolder(fd.get(), next.path, next.depth, next.inode);
    }
}

void CandidateSearch::listFolder(int fd, const std::string& path, size_t depth, uint64_t inode) {
    lineage_.truncate(depth);
    lineage_.push(inode);
    if (!listed_.emplace(lineage_.device(), inode).second) return;
    const size_t firstSubfolder = pending_.size();
    reader_.start(fd, noAccessDates, lineage_);
    DirectoryReader::Entry entry;
    while (reader_.next(entry)) {
        throwIfCancelled(stop_);
        if (entry.isDirectory) {
            if (depth == 0 && rootIsMountTop_ && isTopTrashName(entry.name)) continue;
            if (!entry.isPackage() && !entry.leavesTree && path.size() + 1 + entry.name.size() < PATH_MAX)
                pending_.push_back({childPath(path, entry.name), depth + 1, entry.inode});
            continue;
        }
        if (!entry.isRegularFile || entry.logicalBytes < minimumBytes_) continue;
        found_.files.push_back({childPath(path, entry.name), entry.logicalBytes, entry.deviceID, entry.inode});
        const int64_t count = static_cast<int64_t>(found_.files.size());
        if (count % reportEvery_ == 0) {
            found_.lastReportedPath = displayText(displayPath(found_.files.back().path, home_));
            if (progress_) progress_({stage_, found_.lastReportedPath, count, 0, 0.0});
        }
    }
    // Listed last, taken first: the first subfolder is walked next.
    std::reverse(pending_.begin() + static_cast<std::ptrdiff_t>(firstSubfolder), pending_.end());
}

bool CandidateSearch::liesInLeftOut(const std::string& root) const {
    const std::optional<std::string> resolved = resolvedPath(root);
    if (!resolved) return false;  // nor can it be listed
    for (std::string folder = *resolved;; folder = parentFolder(folder)) {
        struct stat status;
        if (::lstat(folder.c_str(), &status) == 0 &&
            leftOut_.contains({static_cast<uint64_t>(status.st_dev), static_cast<uint64_t>(status.st_ino)}))
            return true;
        if (folder == "/") return false;
        const std::string_view name = std::string_view(folder).substr(folder.rfind('/') + 1);
        if (isTopTrashName(name) && isMountPoint(parentFolder(folder))) return true;
    }
}

}  // namespace

DuplicateCandidates findDuplicateCandidates(const std::vector<std::string>& roots,
                                            const std::vector<std::string>& leftOut, int64_t minimumBytes,
                                            int64_t reportEvery, const DuplicateProgress& progress,
                                            const std::stop_token& stop, const std::string& home) {
    CandidateSearch search(leftOut, minimumBytes, reportEvery, progress, stop, home);
    for (const std::string& root : roots) {
        throwIfCancelled(stop);
        search.searchRoot(root);
    }
    return search.take();
}

}  // namespace spanwell
