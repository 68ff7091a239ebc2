#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "model/DirectoryNode.h"
#include "model/NodeBlocks.h"
#include "model/ScanRecords.h"
#include "base/Date.h"
#include "scan/DirectoryReader.h"
#include "scan/HardLinks.h"

namespace spanwell {

// What one folder contributes to a scan, and how its node is assembled.

// Files of at least this many allocated bytes become large-file records; the
// walk asks the reader for access dates from the same size on.
inline constexpr int64_t largeFileThreshold = 200'000'000;
// A child node below this size is folded into the "smaller items" entry.
inline constexpr int64_t smallChildThreshold = 25'000'000;
// The most small children a "smaller items" entry lists one by one.
inline constexpr size_t smallChildCap = 1000;

using PathSet = std::unordered_set<std::string>;


// Counts a folder's entries one by one: its own file bytes and count, its
// newest entry date, its large files (appended to a list the caller owns),
// and which subfolders the walk enters. No path text is made for a plain file.
class FolderTally {
public:
    // `folderPath` is borrowed as scratch space and always left as it was.
    // With `excludeFiles`, a file whose path is excluded is left out too
    // (the walk itself tests only folders). With `links`, a file's blocks
    // count only at the link that claims it (see HardLinks).
    FolderTally(std::string& folderPath, uint64_t walkDevice, const PathSet& excluded,
                std::vector<LargeFile>& largeFiles, bool excludeFiles = false, HardLinks* links = nullptr)
        : path_(folderPath), device_(walkDevice), excluded_(excluded), largeFiles_(largeFiles),
          excludeFiles_(excludeFiles), links_(links) {}

    // Counts one entry (a DirectoryEntries::Child or a DirectoryReader::Entry).
    // True for a subfolder the walk descends into: same device, not the root
    // of another mount nor a folder met again on the way down, not excluded.
    template <class Entry>
    bool add(const Entry& entry) {
        noteDate(std::optional<Date>(entry.modified));
        if (!entry.isDirectory) {
            if (excludeFiles_ && isExcluded(entry.name)) return false;
            int64_t bytes = entry.allocatedBytes;
            if constexpr (requires { entry.linkCount; }) {
                if (entry.linkCount > 1 && links_ && !links_->claim(entry.deviceID, entry.inode, path_, entry.name))
                    bytes = 0;
            }
            LargeFile* large = addFile(entry.name, bytes, entry.accessed, std::optional<Date>(entry.modified));
            // A large file may be taken away later: which file it was goes with it.
            if constexpr (requires { entry.inode; }) {
                if (large) {
                    large->device = entry.deviceID;
                    large->inode = entry.inode;
                    large->modified = Date::fromUnixNanoseconds(entry.modifiedNanoseconds);
                }
            }
            return false;
        }
        return entry.deviceID == device_ && !entry.leavesTree && !isExcluded(entry.name);
    }

    int64_t ownBytes() const { return ownBytes_; }
    int64_t fileCount() const { return fileCount_; }
    const std::optional<Date>& newest() const { return newest_; }

private:
    void noteDate(const std::optional<Date>& date) {
        if (date && (!newest_ || *date > *newest_)) newest_ = date;
    }
    // The large-file record made of it, if any.
    LargeFile* addFile(std::string_view name, int64_t allocatedBytes, const std::optional<Date>& accessed,
                       const std::optional<Date>& modified);
    bool isExcluded(std::string_view name);

    std::string& path_;
    uint64_t device_;
    const PathSet& excluded_;
    std::vector<LargeFile>& largeFiles_;
    const bool excludeFiles_;
    HardLinks* links_;
    int64_t ownBytes_ = 0;
    int64_t fileCount_ = 0;
    std::optional<Date> newest_;
};

// One folder's entries as a whole.
struct FolderContents {
    struct Subfolder {
        std::string path;
        bool isPackage = false;
    };
    int64_t ownBytes = 0;
    int64_t fileCount = 0;
    std::vector<LargeFile> largeFiles;
    std::optional<Date> newest;
    std::vector<Subfolder> subfolders;  // in listing order
};
FolderContents folderContents(const std::string& folderPath, const DirectoryEntries& entries,
                              uint64_t walkDevice, const PathSet& excluded);

// The node of a folder: `children` in the order the walk appended them,
// `fileCount` its own files plus those of every walked subfolder. Small
// children are folded into one "smaller items" entry. With `blocks`, the new
// nodes are made in them (a whole tree's worth of nodes), else each on its own.
NodePtr makeFolderNode(const std::string& path, NodeList children, int64_t ownBytes,
                       int64_t fileCount, std::optional<Date> newest, NodeBlocks* blocks = nullptr);

// The same node without its children: how a package shows in its parent.
NodePtr withoutChildren(const NodePtr& node, NodeBlocks* blocks = nullptr);

// The same node named `name`, its children shared (the node alone is copied):
// the top of a walk named for its volume.
NodePtr withName(const NodePtr& node, const std::string& name);

}  // namespace spanwell
