#include "platform/SafeRemoval.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "base/SaturatingMath.h"
#include "platform/FolderNames.h"

namespace spanwell {

namespace {

int64_t allocatedBytes(const struct stat& status) {
    return S_ISDIR(status.st_mode) ? 0 : static_cast<int64_t>(status.st_blocks) * 512;
}

// One folder being emptied.
struct Frame {
    UniqueFd fd;
    std::string name;      // in the folder of the frame below (or the item's parent)
    std::string relative;  // from the removed item
    std::vector<ListedEntry> entries;
    size_t next = 0;
};

class TreeRemoval {
public:
    TreeRemoval(int parentFd, uint64_t device, const AfterListing& afterListing)
        : parentFd_(parentFd), device_(device), afterListing_(afterListing) {}

    // Empties and removes the folder `name` of the parent, which was listed as `identity`.
    RemovalResult run(const std::string& name, FileIdentity identity) {
        RemovalResult result;
        if (!enter(parentFd_, name, identity, "")) return result;
        bool topRemoved = false;
        while (!stack_.empty()) {
            Frame& frame = stack_.back();
            if (frame.next < frame.entries.size()) {
                const ListedEntry entry = frame.entries[frame.next++];
                if (!entry.isDirectory) {
                    // unlinkat never follows a link and refuses a folder that
                    // took the place of the listed file.
                    if (::unlinkat(frame.fd.get(), entry.name.c_str(), 0) == 0)
                        result.bytesRemoved = saturatingAdd(result.bytesRemoved, entry.allocatedBytes);
                    else if (errno != ENOENT)
                        failed_ = true;
                    continue;
                }
                std::string relative = frame.relative.empty() ? entry.name : frame.relative + "/" + entry.name;
                enter(frame.fd.get(), entry.name, entry.identity, std::move(relative));  // may grow the stack
                continue;
            }
            Frame done = std::move(stack_.back());
            stack_.pop_back();
            done.fd.reset();
            int parent = stack_.empty() ? parentFd_ : stack_.back().fd.get();
            // A folder that is gone already (someone else removed it) counts as removed.
            bool gone = ::unlinkat(parent, done.name.c_str(), AT_REMOVEDIR) == 0 || errno == ENOENT;
            if (!gone) failed_ = true;
            if (stack_.empty()) topRemoved = gone;
        }
        result.removed = topRemoved && !failed_;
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
        UniqueFd fd(::openat(parentFd, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
        if (!fd) {
            // ELOOP or ENOTDIR: the folder was swapped for a link or a file.
            if (errno != ENOENT) failed_ = true;
            return false;
        }
        struct stat status;
        if (::fstat(fd.get(), &status) != 0 || FileIdentity::of(status) != identity || isMountRoot(fd.get())) {
            failed_ = true;
            return false;
        }
        Frame frame{std::move(fd), name, std::move(relative), {}, 0};
        if (!listEntries(frame.fd.get(), frame.entries)) {
            failed_ = true;
            return false;
        }
        if (afterListing_) afterListing_(frame.fd.get(), frame.relative);
        stack_.push_back(std::move(frame));
        return true;
    }

    int parentFd_;
    uint64_t device_;
    const AfterListing& afterListing_;
    std::vector<Frame> stack_;
    bool failed_ = false;
};

}  // namespace

bool listEntries(int fd, std::vector<ListedEntry>& entries) {
    std::vector<std::string> names;
    if (!readEntryNames(fd, names)) return false;
    for (std::string& name : names) {
        struct stat status;
        if (::fstatat(fd, name.c_str(), &status, AT_SYMLINK_NOFOLLOW) != 0) {
            if (errno == ENOENT) continue;
            return false;
        }
        entries.push_back({std::move(name), FileIdentity::of(status), S_ISDIR(status.st_mode), allocatedBytes(status)});
    }
    return true;
}

FolderListing listFolderNoFollow(std::string_view path) {
    FolderListing listing;
    UniqueFd fd = openFolderNoFollow(path, true);
    if (!fd) {
        listing.status = errno == ENOENT ? FolderListing::Status::missing : FolderListing::Status::failed;
        return listing;
    }
    if (listEntries(fd.get(), listing.entries))
        listing.status = FolderListing::Status::listed;
    else
        listing.entries.clear();
    return listing;
}

RemovalResult removeItem(std::string_view path, const std::optional<FileIdentity>& expected,
                         const AfterListing& afterListing) {
    std::optional<ParentFolder> parent = openParentNoFollow(path);
    if (!parent) return {};
    const int parentFd = parent->fd.get();
    const char* name = parent->name.c_str();
    struct stat status, parentStatus;
    if (::fstatat(parentFd, name, &status, AT_SYMLINK_NOFOLLOW) != 0 || ::fstat(parentFd, &parentStatus) != 0)
        return {};
    if (expected && FileIdentity::of(status) != *expected) return {};
    if (!S_ISDIR(status.st_mode)) {
        if (::unlinkat(parentFd, name, 0) != 0) return {};
        return {true, allocatedBytes(status)};
    }
    // A mount point is never emptied: its contents are another file system's
    // (or another place's, for a bind mount).
    if (status.st_dev != parentStatus.st_dev) return {};
    TreeRemoval removal(parentFd, static_cast<uint64_t>(status.st_dev), afterListing);
    return removal.run(parent->name, FileIdentity::of(status));
}

}  // namespace spanwell
