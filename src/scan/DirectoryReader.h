#pragma once

#include <sys/types.h>

#include <array>
#include <cstdint>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "base/Date.h"

namespace spanwell {

// An access threshold no file reaches: no access dates are read.
inline constexpr int64_t noAccessDates = std::numeric_limits<int64_t>::max();

// One folder listing: the entries in the order the system returns them.
// Symbolic links are never listed; an entry whose status cannot be read is
// left out. Names are the raw bytes of the file system.
struct DirectoryEntries {
    struct Child {
        std::string name;
        bool isDirectory = false;
        bool isPackage = false;       // a directory with a package extension
        int64_t allocatedBytes = 0;   // 512 × blocks; 0 for a directory
        std::optional<Date> modified; // whole seconds
        std::optional<Date> accessed; // only for a file at or above the caller's threshold
        uint64_t deviceID = 0;
        bool leavesTree = false;      // a folder no walk enters (see DirectoryReader::Entry)
    };

    std::vector<Child> children;
    bool unreadable = false;  // the folder itself could not be opened or listed
};

// Lists `path` without following a link in its last component. Never throws
// for file-system reasons; a folder that cannot be opened is unreadable.
DirectoryEntries readDirectory(const std::string& path, int64_t accessThreshold);

// True for a directory name whose extension (after the last ".", not a
// leading one; compared in lower case) marks a package.
bool hasPackageExtension(std::string_view name);

// Opens the folder `name` inside the open folder `parentFd` (or `name` as a
// path when `parentFd` is AT_FDCWD) read-only, never through a symbolic link.
// -1 when it cannot be opened.
int openFolderAt(int parentFd, const char* name);

// Opens the folder at `relative` ("a/b/c", shorter than PATH_MAX) below the
// open folder `parentFd` without following a symbolic link and without
// entering another mount on the way (the folder itself included): one call
// where the kernel offers openat2, else one openat per component, each
// checked. -1 when it cannot be opened.
int openFolderBelow(int parentFd, const std::string& relative);

// The folders a walk is inside, from its top down to the folder being
// listed, all on the walk's device. The reader tells by them which
// subfolders would leave the walk's tree.
//
// Going down and up costs no allocation for the first `flatDepth` levels: a
// small table of counts by hash says at once that most folders are not in
// the lineage, and the few it cannot rule out are looked for in the list.
// Deeper levels are also kept in a hash set, so that a chain thousands of
// folders deep is not searched folder by folder.
class FolderLineage {
public:
    explicit FolderLineage(uint64_t device = 0) : device_(device) {}

    // Starts again at the top of a walk on `device`.
    void reset(uint64_t device);
    // Goes down into the folder `inode`.
    void push(uint64_t inode);
    // Goes back up until `depth` folders are left.
    void truncate(size_t depth);
    // Also leaves out the folder `inode` of the device, until the next reset:
    // the top of another walk of the same scan, met again through a bind mount.
    void keepOut(uint64_t inode);

    uint64_t device() const { return device_; }
    size_t depth() const { return inodes_.size(); }
    bool contains(uint64_t inode) const;

    static constexpr size_t flatDepth = 256;

private:
    static size_t slotOf(uint64_t inode) { return static_cast<size_t>((inode * 0x9E3779B97F4A7C15ull) >> 54); }

    uint64_t device_;
    std::vector<uint64_t> inodes_;
    std::vector<uint64_t> keptOut_;
    std::array<uint32_t, 1024> counts_{};   // lineage and kept-out folders by slotOf
    std::unordered_multiset<uint64_t> deep_;  // the lineage below flatDepth
};

// The fast listing the walk runs once per folder: getdents64 into a buffer
// kept across folders and one no-follow statx per entry, relative to the
// folder's descriptor. Nothing is allocated per entry.
class DirectoryReader {
public:
    // One entry as read; `name` stays valid until the next call of next().
    struct Entry {
        std::string_view name;
        const char* cName = nullptr;  // the same bytes, NUL-terminated
        bool isDirectory = false;
        bool isRegularFile = false;  // not a folder, device, FIFO or socket
        int64_t allocatedBytes = 0;
        int64_t logicalBytes = 0;    // the file's length; 0 for a folder
        Date modified;                    // whole seconds
        int64_t modifiedNanoseconds = 0;  // the same, to the nanosecond, since the Unix epoch
        std::optional<Date> accessed;
        uint64_t deviceID = 0;
        uint64_t inode = 0;
        uint64_t linkCount = 1;  // the file's hard links
        // A folder that no walk, measure or search enters: the root of
        // another mount (a bind mount of the same file system included), on
        // another device than the walk's, one of the folders the listing
        // lies in, or one the lineage keeps out. Always false for anything
        // that is not a folder.
        bool leavesTree = false;

        bool isPackage() const { return isDirectory && hasPackageExtension(name); }
    };

    DirectoryReader();
    DirectoryReader(const DirectoryReader&) = delete;
    DirectoryReader& operator=(const DirectoryReader&) = delete;

    // Starts listing the open folder `fd` (which stays the caller's to close),
    // the last folder of `lineage`, which must outlive the listing.
    void start(int fd, int64_t accessThreshold, const FolderLineage& lineage);
    // The next entry, or false at the end of the listing.
    bool next(Entry& entry);
    // True when the listing failed before returning any entry.
    bool failed() const { return failed_; }

private:
    bool refill();

    std::unique_ptr<char[]> buffer_;
    int fd_ = -1;
    const FolderLineage* lineage_ = nullptr;
    int64_t accessThreshold_ = noAccessDates;
    long filled_ = 0;
    long offset_ = 0;
    bool ended_ = true;
    bool failed_ = false;
    bool readAny_ = false;
};

}  // namespace spanwell
