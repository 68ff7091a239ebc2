#include "scan/DirectoryReader.h"

#include <dirent.h>
#include <fcntl.h>
#include <linux/openat2.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <cstddef>

#include "base/TextPieces.h"
#include "platform/FileDescriptor.h"
#include "platform/FolderRecords.h"
#include "platform/NoFollowPath.h"

namespace spanwell {

namespace {

// Large enough that most folders are read in one call, small enough to keep
// on every walking thread.
constexpr size_t bufferSize = 64 * 1024;

constexpr std::array<std::string_view, 24> packageExtensions = {
    "app",      "bundle",       "framework",  "kext",       "plugin",       "xpc",
    "appex",    "photoslibrary", "musiclibrary", "tvlibrary", "logicx",      "band",
    "xcodeproj", "xcworkspace", "playground", "pkg",        "mpkg",         "download",
    "sparsebundle", "rtfd",     "scptd",      "prefpane",   "qlgenerator",  "component"};

Date wholeSeconds(int64_t seconds) { return Date::fromUnix(static_cast<double>(seconds)); }

// What the listing needs of one entry's own status.
struct EntryStatus {
    uint32_t mode = 0;
    int64_t blocks = 0;
    int64_t size = 0;
    int64_t modified = 0;  // seconds since 1970
    int64_t modifiedNanoseconds = 0;  // within that second
    int64_t accessed = 0;
    uint64_t device = 0;
    uint64_t inode = 0;
    uint64_t links = 1;
    bool mountRoot = false;
};

// statx tells, besides what fstatat does, whether an entry is the root of a
// mount, at the same cost. Where a kernel or a sandbox refuses it, fstatat
// serves, and only the device tells mounts apart.
std::atomic<bool> haveStatx{true};

bool statusByFstatat(int folder, const char* name, EntryStatus& out) {
    struct stat status;
    if (::fstatat(folder, name, &status, AT_SYMLINK_NOFOLLOW) != 0) return false;
    out.mode = status.st_mode;
    out.blocks = status.st_blocks;
    out.size = status.st_size;
    out.modified = status.st_mtim.tv_sec;
    out.modifiedNanoseconds = status.st_mtim.tv_nsec;
    out.accessed = status.st_atim.tv_sec;
    out.device = static_cast<uint64_t>(status.st_dev);
    out.inode = static_cast<uint64_t>(status.st_ino);
    out.links = static_cast<uint64_t>(status.st_nlink);
    out.mountRoot = false;
    return true;
}

bool statusAt(int folder, const char* name, EntryStatus& out) {
    if (haveStatx.load(std::memory_order_relaxed)) {
        struct statx status;
        constexpr unsigned wanted =
            STATX_TYPE | STATX_MODE | STATX_NLINK | STATX_INO | STATX_SIZE | STATX_BLOCKS | STATX_MTIME |
                                  STATX_ATIME;
        if (::statx(folder, name, AT_SYMLINK_NOFOLLOW | AT_NO_AUTOMOUNT, wanted, &status) == 0) {
            out.mode = status.stx_mode;
            out.blocks = static_cast<int64_t>(status.stx_blocks);
            out.size = static_cast<int64_t>(status.stx_size);
            out.modified = status.stx_mtime.tv_sec;
            out.modifiedNanoseconds = status.stx_mtime.tv_nsec;
            out.accessed = status.stx_atime.tv_sec;
            out.device = static_cast<uint64_t>(makedev(status.stx_dev_major, status.stx_dev_minor));
            out.inode = status.stx_ino;
            out.links = status.stx_nlink;
            out.mountRoot = (status.stx_attributes_mask & status.stx_attributes & STATX_ATTR_MOUNT_ROOT) != 0;
            return true;
        }
        if (errno != ENOSYS && errno != EPERM) return false;
        // Refused as a call rather than for this entry when fstatat can read
        // it: fstatat from now on.
        const bool missing = errno == ENOSYS;
        const bool read = statusByFstatat(folder, name, out);
        if (read || missing) haveStatx.store(false, std::memory_order_relaxed);
        return read;
    }
    return statusByFstatat(folder, name, out);
}

// The status of a listed entry. Only a folder needs to tell whether it is the
// root of a mount, which fstatat cannot: an entry the listing calls anything
// else (most of them) is read by fstatat, whose answer the kernel fills and
// copies for less than statx's, and read again as a folder if it has become one.
bool statusOf(int folder, const char* name, unsigned char listedType, EntryStatus& out) {
    if (listedType == DT_DIR || listedType == DT_UNKNOWN) return statusAt(folder, name, out);
    if (!statusByFstatat(folder, name, out)) return false;
    return !S_ISDIR(out.mode) || statusAt(folder, name, out);
}

// Whether the folder just opened as `fd` lies on `device` in the same mount
// as the folder it was opened from.
bool staysOnMount(int fd, uint64_t device) {
    struct stat status;
    return ::fstat(fd, &status) == 0 && static_cast<uint64_t>(status.st_dev) == device && !isMountRoot(fd);
}

// openFolderBelow one component at a time, for kernels and sandboxes without openat2.
int openFolderBelowByComponents(int parentFd, const std::string& relative) {
    struct stat parent;
    if (::fstat(parentFd, &parent) != 0) return -1;
    const uint64_t device = static_cast<uint64_t>(parent.st_dev);
    int current = parentFd;
    for (size_t start = 0; start <= relative.size();) {
        size_t end = std::min(relative.find('/', start), relative.size());
        std::string name = relative.substr(start, end - start);
        int next = openFolderAt(current, name.c_str());
        if (current != parentFd) ::close(current);
        if (next >= 0 && !staysOnMount(next, device)) {
            ::close(next);
            errno = EXDEV;
            next = -1;
        }
        if (next < 0) return -1;
        current = next;
        start = end + 1;
    }
    return current == parentFd ? -1 : current;
}

}  // namespace

bool hasPackageExtension(std::string_view name) {
    size_t dot = name.rfind('.');
    if (dot == std::string_view::npos || dot == 0) return false;
    std::string_view extension = name.substr(dot + 1);
    for (std::string_view candidate : packageExtensions)
        if (equalsIgnoringAsciiCase(extension, candidate)) return true;
    return false;
}

int openFolderAt(int parentFd, const char* name) {
    int fd;
    do {
        fd = ::openat(parentFd, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    } while (fd < 0 && errno == EINTR);
    return fd;
}

int openFolderBelow(int parentFd, const std::string& relative) {
    static std::atomic<bool> haveOpenat2{true};
    if (!haveOpenat2.load(std::memory_order_relaxed)) return openFolderBelowByComponents(parentFd, relative);
    open_how how{};
    how.flags = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;
    how.resolve = RESOLVE_NO_SYMLINKS | RESOLVE_NO_XDEV;
    long fd;
    do {
        fd = ::syscall(SYS_openat2, parentFd, relative.c_str(), &how, sizeof how);
    } while (fd < 0 && errno == EINTR);
    if (fd >= 0) return static_cast<int>(fd);
    // A kernel without openat2 answers ENOSYS; sandboxes that filter it
    // answer EPERM (or EINVAL). The components then serve, and once they
    // succeed where openat2 was refused, openat2 is not tried again.
    const int refusal = errno;
    if (refusal != ENOSYS && refusal != EPERM && refusal != EINVAL) return -1;
    int opened = openFolderBelowByComponents(parentFd, relative);
    if (opened >= 0 || refusal == ENOSYS) haveOpenat2.store(false, std::memory_order_relaxed);
    return opened;
}

void FolderLineage::reset(uint64_t device) {
    device_ = device;
    inodes_.clear();
    keptOut_.clear();
    counts_.fill(0);
    deep_.clear();
}

void FolderLineage::push(uint64_t inode) {
    if (inodes_.size() >= flatDepth) deep_.insert(inode);
    inodes_.push_back(inode);
    ++counts_[slotOf(inode)];
}

void FolderLineage::truncate(size_t depth) {
    while (inodes_.size() > depth) {
        const uint64_t inode = inodes_.back();
        inodes_.pop_back();
        --counts_[slotOf(inode)];
        if (inodes_.size() >= flatDepth) deep_.erase(deep_.find(inode));
    }
}

void FolderLineage::keepOut(uint64_t inode) {
    keptOut_.push_back(inode);
    ++counts_[slotOf(inode)];
}

bool FolderLineage::contains(uint64_t inode) const {
    if (counts_[slotOf(inode)] == 0) return false;
    const size_t flat = std::min(inodes_.size(), flatDepth);
    return std::find(inodes_.begin(), inodes_.begin() + static_cast<std::ptrdiff_t>(flat), inode) !=
               inodes_.begin() + static_cast<std::ptrdiff_t>(flat) ||
           std::find(keptOut_.begin(), keptOut_.end(), inode) != keptOut_.end() || deep_.contains(inode);
}

DirectoryReader::DirectoryReader() : buffer_(new char[bufferSize]) {}

void DirectoryReader::start(int fd, int64_t accessThreshold, const FolderLineage& lineage) {
    fd_ = fd;
    lineage_ = &lineage;
    accessThreshold_ = accessThreshold;
    filled_ = 0;
    offset_ = 0;
    ended_ = fd < 0;
    failed_ = fd < 0;
    readAny_ = false;
}

bool DirectoryReader::refill() {
    const long got = readFolderRecords(fd_, buffer_.get(), bufferSize);
    offset_ = 0;
    if (got <= 0) {
        // An error before anything was read means the folder could not be
        // listed, unless it was removed meanwhile (it is then empty); a later
        // error only ends the listing.
        if (got < 0 && !readAny_ && errno != ENOENT) failed_ = true;
        filled_ = 0;
        ended_ = true;
        return false;
    }
    readAny_ = true;
    filled_ = got;
    return true;
}

bool DirectoryReader::next(Entry& entry) {
    while (!ended_) {
        if (offset_ >= filled_ && !refill()) return false;
        const auto* record = reinterpret_cast<const FolderRecord*>(buffer_.get() + offset_);
        offset_ += record->d_reclen;

        const char* name = record->d_name;
        if (isDotRecord(name)) continue;
        if (record->d_type == DT_LNK) continue;

        EntryStatus status;
        if (!statusOf(fd_, name, record->d_type, status)) continue;  // vanished or denied
        // File systems that report no type in the listing are caught here.
        if (S_ISLNK(status.mode)) continue;

        entry.name = std::string_view(name, recordNameLength(*record));
        entry.cName = name;
        entry.isDirectory = S_ISDIR(status.mode);
        entry.isRegularFile = S_ISREG(status.mode);
        entry.allocatedBytes = entry.isDirectory ? 0 : status.blocks * 512;
        entry.logicalBytes = entry.isDirectory ? 0 : status.size;
        entry.modified = wholeSeconds(status.modified);
        entry.modifiedNanoseconds = status.modified * 1'000'000'000 + status.modifiedNanoseconds;
        if (!entry.isDirectory && entry.allocatedBytes >= accessThreshold_)
            entry.accessed = wholeSeconds(status.accessed);
        else
            entry.accessed.reset();
        entry.deviceID = status.device;
        entry.inode = status.inode;
        entry.linkCount = status.links;
        // A bind mount shows the same device as its parent: only the mount
        // itself, or a folder met again, tells it apart.
        entry.leavesTree = entry.isDirectory && (status.mountRoot || status.device != lineage_->device() ||
                                                 lineage_->contains(status.inode));
        return true;
    }
    return false;
}

DirectoryEntries readDirectory(const std::string& path, int64_t accessThreshold) {
    DirectoryEntries result;
    int fd = openFolderAt(AT_FDCWD, path.c_str());
    if (fd < 0) {
        result.unreadable = true;
        return result;
    }
    struct stat self;
    FolderLineage lineage;
    if (::fstat(fd, &self) == 0) {
        lineage.reset(static_cast<uint64_t>(self.st_dev));
        lineage.push(static_cast<uint64_t>(self.st_ino));
    }
    DirectoryReader reader;
    reader.start(fd, accessThreshold, lineage);
    DirectoryReader::Entry entry;
    while (reader.next(entry)) {
        DirectoryEntries::Child child;
        child.name.assign(entry.name);
        child.isDirectory = entry.isDirectory;
        child.isPackage = entry.isPackage();
        child.allocatedBytes = entry.allocatedBytes;
        child.modified = entry.modified;
        child.accessed = entry.accessed;
        child.deviceID = entry.deviceID;
        child.leavesTree = entry.leavesTree;
        result.children.push_back(std::move(child));
    }
    result.unreadable = reader.failed();
    if (result.unreadable) result.children.clear();
    ::close(fd);
    return result;
}

}  // namespace spanwell
