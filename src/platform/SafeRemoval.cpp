#include "platform/SafeRemoval.h"

#include <dirent.h>
#include <fcntl.h>
#include <linux/magic.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "base/SaturatingMath.h"
#include "platform/FolderRecords.h"

namespace spanwell {

namespace {

constexpr int folderFlags = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;

int64_t allocatedBytes(const struct stat& status) {
    return S_ISDIR(status.st_mode) ? 0 : static_cast<int64_t>(status.st_blocks) * 512;
}

bool isFolder(const UniqueFd& fd, const FileIdentity& identity) {
    struct stat status;
    return fd && ::fstat(fd.get(), &status) == 0 && FileIdentity::of(status) == identity;
}

struct Unlinked {
    bool done = false;
    int64_t freed = 0;
    int error = 0;
};

// Unlinks the entry `name` (not a folder) of `folderFd`, listed with `links`
// hard links and `bytes` allocated. Its blocks are freed only with its last
// link: for a file with others, the count after the unlink tells whether
// that was this one (another may go meanwhile, elsewhere or by another hand).
Unlinked unlinkCounting(int folderFd, const char* name, uint64_t links, int64_t bytes) {
    UniqueFd held;
    if (links > 1) held = UniqueFd(::openat(folderFd, name, O_PATH | O_NOFOLLOW | O_CLOEXEC));
    if (::unlinkat(folderFd, name, 0) != 0) return {false, 0, errno};
    if (links <= 1) return {true, bytes, 0};
    struct stat after;
    const bool last = held && ::fstat(held.get(), &after) == 0 && after.st_nlink == 0;
    return {true, last ? bytes : 0, 0};
}

// One folder being emptied.
struct Frame {
    UniqueFd fd;  // closed while deeper folders use the window; opened again on the way back
    FileIdentity identity;
    std::string name;      // in the folder of the frame below (or the item's parent)
    std::string relative;  // from the removed item
    std::vector<ListedEntry> entries;
    size_t next = 0;
    bool lost = false;  // closed and not to be found again: it stays
};

class TreeRemoval {
public:
    TreeRemoval(int parentFd, uint64_t device, const AfterListing& afterListing)
        : parentFd_(parentFd), device_(device), afterListing_(afterListing) {}

    // Empties and removes the folder `name` of the parent, which was listed as `identity`.
    RemovalResult run(const std::string& name, FileIdentity identity) {
        RemovalResult result;
        if (!enter(parentFd_, name, identity, "")) {
            result.alreadyGone = !failed_;
            return result;
        }
        while (!stack_.empty()) {
            Frame& frame = stack_.back();
            if (frame.lost) {
                stack_.pop_back();
                reachTop(-1);
                continue;
            }
            if (frame.next < frame.entries.size()) {
                ListedEntry entry = std::move(frame.entries[frame.next++]);
                if (!entry.isDirectory) {
                    // unlinkat never follows a link and refuses a folder that
                    // took the place of the listed file.
                    Unlinked unlinked =
                        unlinkCounting(frame.fd.get(), entry.name.c_str(), entry.links, entry.allocatedBytes);
                    result.bytesRemoved = saturatingAdd(result.bytesRemoved, unlinked.freed);
                    if (!unlinked.done && unlinked.error != ENOENT) failed_ = true;
                    continue;
                }
                std::string relative = frame.relative.empty() ? entry.name : frame.relative + "/" + entry.name;
                enter(frame.fd.get(), entry.name, entry.identity, std::move(relative));  // may grow the stack
                continue;
            }
            leave();
        }
        result.removed = topRemoved_ && !failed_;
        result.alreadyGone = topGone_ && !failed_;
        return result;
    }

private:
    // Opens and lists a folder that was listed as `identity`; false (and a
    // failure, unless it is gone) when it can no longer be entered safely.
    bool enter(int parentFd, const std::string& name, FileIdentity identity, std::string relative) {
        // A folder listed on another file system is not even opened: opening
        // an automount point would mount it.
        if (identity.device != device_) {
            failed_ = true;
            return false;
        }
        makeRoom();
        UniqueFd fd(::openat(parentFd, name.c_str(), folderFlags));
        if (!fd) {
            // ELOOP or ENOTDIR: the folder was swapped for a link or a file.
            if (errno != ENOENT) failed_ = true;
            return false;
        }
        if (!isFolder(fd, identity) || isMountRoot(fd.get())) {
            failed_ = true;
            return false;
        }
        Frame frame{std::move(fd), identity, name, std::move(relative), {}, 0, false};
        if (!listEntries(frame.fd.get(), frame.entries)) {
            // A folder another removal took since it was opened lists as
            // ENOENT: gone, which is no failure.
            if (errno != ENOENT) failed_ = true;
            return false;
        }
        if (afterListing_) afterListing_(frame.fd.get(), frame.relative);
        stack_.push_back(std::move(frame));
        ++open_;
        return true;
    }

    // Removes the finished top folder from the folder below it.
    void leave() {
        Frame done = std::move(stack_.back());
        stack_.pop_back();
        const bool reached = reachTop(done.fd.get());
        close(done);
        if (!reached) return;
        const int parent = stack_.empty() ? parentFd_ : stack_.back().fd.get();
        // A folder that is gone already (someone else removed it) needs no removing.
        if (::unlinkat(parent, done.name.c_str(), AT_REMOVEDIR) == 0) {
            if (stack_.empty()) topRemoved_ = true;
        } else if (errno == ENOENT) {
            if (stack_.empty()) topGone_ = true;
        } else {
            failed_ = true;
        }
    }

    // Makes sure the top frame is open again after a deeper one was left
    // through `childFd` (or -1); false, with the top frame lost, when it
    // cannot be found.
    bool reachTop(int childFd) {
        if (stack_.empty() || stack_.back().fd) return true;
        const size_t index = stack_.size() - 1;
        Frame& frame = stack_[index];
        // ".." is never a link and leads to the folder the child lies in now.
        UniqueFd fd;
        if (childFd >= 0) fd = UniqueFd(::openat(childFd, "..", folderFlags));
        if (!isFolder(fd, frame.identity)) fd = descendTo(index);
        if (!fd) {
            failed_ = true;
            frame.lost = true;
            return false;
        }
        frame.fd = std::move(fd);
        ++open_;
        lowestOpen_ = std::min(lowestOpen_, index);
        return true;
    }

    // The folder of stack_[index], come down to by name from the nearest
    // open folder below it, each step still the folder listed there; for a
    // child that was moved out meanwhile.
    UniqueFd descendTo(size_t index) {
        size_t level = index;
        while (level > 0 && !stack_[level - 1].fd) --level;
        UniqueFd current;
        int from = level == 0 ? parentFd_ : stack_[level - 1].fd.get();
        for (; level <= index; ++level) {
            UniqueFd next(::openat(from, stack_[level].name.c_str(), folderFlags));
            if (!isFolder(next, stack_[level].identity) || isMountRoot(next.get())) return {};
            current = std::move(next);
            from = current.get();
        }
        return current;
    }

    // Closes the shallowest open folders (never the top one) until one more fits.
    void makeRoom() {
        while (open_ >= removalDescriptorLimit && lowestOpen_ + 1 < stack_.size()) close(stack_[lowestOpen_++]);
    }

    void close(Frame& frame) {
        if (!frame.fd) return;
        frame.fd.reset();
        --open_;
    }

    int parentFd_;
    uint64_t device_;
    const AfterListing& afterListing_;
    std::vector<Frame> stack_;  // frames below lowestOpen_ are closed, the others open
    size_t open_ = 0;
    size_t lowestOpen_ = 0;
    bool failed_ = false;
    bool topRemoved_ = false;
    bool topGone_ = false;
};

}  // namespace

namespace {

// Removed in the order of their inodes, a large folder's entries touch the
// file system's inode tables in passes rather than at random, which on ext4
// and its kin takes a fraction of the time.
void sortByInode(std::vector<ListedEntry>& entries) {
    std::sort(entries.begin(), entries.end(),
              [](const ListedEntry& a, const ListedEntry& b) { return a.identity.inode < b.identity.inode; });
}

// True when the folder records of `fd`'s file system carry the inode numbers
// its statuses give. Not so everywhere: a FUSE file system may make up the
// ones it lists, and an overlay may list those of a layer below.
bool recordsCarryInodes(int fd) {
    struct statfs system;
    if (::fstatfs(fd, &system) != 0) return false;
    switch (static_cast<unsigned long>(system.f_type)) {
        case EXT4_SUPER_MAGIC:  // ext2, ext3 and ext4
        case XFS_SUPER_MAGIC:
        case BTRFS_SUPER_MAGIC:
        case TMPFS_MAGIC:
        case F2FS_SUPER_MAGIC:
            return true;
        default:
            return false;
    }
}

// The kind of a record's entry, in S_IFMT bits; 0 when the record does not say.
uint32_t recordKind(unsigned char type) {
    switch (type) {
        case DT_REG: return S_IFREG;
        case DT_DIR: return S_IFDIR;
        case DT_LNK: return S_IFLNK;
        case DT_FIFO: return S_IFIFO;
        case DT_SOCK: return S_IFSOCK;
        case DT_CHR: return S_IFCHR;
        case DT_BLK: return S_IFBLK;
        default: return 0;
    }
}

bool listEntries(int fd, std::vector<ListedEntry>& entries, const EntryFilter& wanted, ListingDetail detail) {
    std::optional<uint64_t> device;  // of the folder, when the records give identities
    if (detail == ListingDetail::identity && recordsCarryInodes(fd)) {
        struct stat folder;
        if (::fstat(fd, &folder) != 0) return false;
        device = static_cast<uint64_t>(folder.st_dev);
    }
    bool statusesRead = true;
    std::string name;
    const bool read = forEachFolderRecord(fd, [&](const FolderRecord& record, std::string_view listed) {
        name.assign(listed);
        if (!statusesRead || (wanted && !wanted(name))) return;
        if (const uint32_t kind = recordKind(record.d_type); device && kind) {
            entries.push_back({name, FileIdentity{*device, record.d_ino, kind}, kind == S_IFDIR, 0, 1});
            return;
        }
        struct stat status;
        if (::fstatat(fd, record.d_name, &status, AT_SYMLINK_NOFOLLOW) != 0) {
            if (errno != ENOENT) statusesRead = false;
            return;
        }
        entries.push_back({name, FileIdentity::of(status), S_ISDIR(status.st_mode), allocatedBytes(status),
                           static_cast<uint64_t>(status.st_nlink)});
    });
    if (!read || !statusesRead) return false;
    sortByInode(entries);
    return true;
}

}  // namespace

bool listEntries(int fd, std::vector<ListedEntry>& entries, const EntryFilter& wanted) {
    return listEntries(fd, entries, wanted, ListingDetail::status);
}

FolderListing listFolderNoFollow(std::string_view path, const EntryFilter& wanted, ListingDetail detail) {
    FolderListing listing;
    UniqueFd fd = openFolderNoFollow(path, true);
    if (!fd) {
        listing.status = errno == ENOENT ? FolderListing::Status::missing : FolderListing::Status::failed;
        return listing;
    }
    if (listEntries(fd.get(), listing.entries, wanted, detail))
        listing.status = FolderListing::Status::listed;
    else
        listing.entries.clear();
    return listing;
}

RemovalResult removeEntry(int parentFd, const std::string& name, const std::optional<FileIdentity>& expected,
                          const AfterListing& afterListing) {
    struct stat status, parentStatus;
    if (::fstatat(parentFd, name.c_str(), &status, AT_SYMLINK_NOFOLLOW) != 0) {
        RemovalResult result;
        result.alreadyGone = errno == ENOENT;
        return result;
    }
    if (expected && FileIdentity::of(status) != *expected) return {};
    if (!S_ISDIR(status.st_mode)) {
        Unlinked unlinked = unlinkCounting(parentFd, name.c_str(), static_cast<uint64_t>(status.st_nlink),
                                           allocatedBytes(status));
        return {unlinked.done, unlinked.freed, !unlinked.done && unlinked.error == ENOENT};
    }
    // A mount point is never emptied: its contents are another file system's
    // (or another place's, for a bind mount).
    if (::fstat(parentFd, &parentStatus) != 0 || status.st_dev != parentStatus.st_dev) return {};
    TreeRemoval removal(parentFd, static_cast<uint64_t>(status.st_dev), afterListing);
    return removal.run(name, FileIdentity::of(status));
}

RemovalResult removeItem(std::string_view path, const std::optional<FileIdentity>& expected,
                         const AfterListing& afterListing) {
    std::optional<ParentFolder> parent = openParentNoFollow(path);
    if (!parent) {
        RemovalResult result;
        result.alreadyGone = errno == ENOENT;
        return result;
    }
    return removeEntry(parent->fd.get(), parent->name, expected, afterListing);
}

}  // namespace spanwell
