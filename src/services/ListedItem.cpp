/*
 * Checks, right before a removal, that a path still holds the object a list recorded, and records
 * what a path holds now. checkListedItem looks at the entry without following a link, always
 * compares its kind, and compares each recorded device, inode, length, allocation and modification
 * time. Only when a newest-entry date was recorded does it open the folder and read its entries
 * again. The path overload first reaches the parent through openParentNoFollow. listedNow makes
 * the record that later checks compare with.
 */
#include "services/ListedItem.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>

#include "platform/FileDescriptor.h"
#include "scan/DirectoryReader.h"

namespace spanwell {

namespace {

// Whole nanoseconds, e.g. 5 s and 250 ns give 5'000'000'250; listedNow stores the same form, so an
// untouched file compares equal.
Date modificationDate(const struct stat& status) {
    return Date::fromUnixNanoseconds(static_cast<long long>(status.st_mtim.tv_sec) * 1'000'000'000 +
                                     static_cast<long long>(status.st_mtim.tv_nsec));
}

template <class T>
bool differs(const std::optional<T>& listed, const T& now) {
    // A value the list never recorded (nullopt) never counts as a difference.
    return listed && *listed != now;
}

}  // namespace

bool identifiesObject(const ListedItem& listed) {
    // Device and inode identify the object only together; either one alone does not.
    return (listed.device && listed.inode) || listed.modified || listed.newestEntry;
}

ItemCheck checkListedItem(int parentFd, const std::string& name, const ListedItem& listed) {
    ItemCheck check;
    struct stat status;
    if (::fstatat(parentFd, name.c_str(), &status, AT_SYMLINK_NOFOLLOW) != 0) {
        check.change = ItemChange::gone;
        return check;
    }
    check.found = FileIdentity::of(status);
    check.statusChanged =
        static_cast<int64_t>(status.st_ctim.tv_sec) * 1'000'000'000 + static_cast<int64_t>(status.st_ctim.tv_nsec);
    const bool isFolder = S_ISDIR(status.st_mode);
    // Blocks are 512 bytes, so 8 blocks give 4096; a folder counts 0.
    const int64_t allocated = isFolder ? 0 : static_cast<int64_t>(status.st_blocks) * 512;
    if (check.found.kind != listed.kind || differs(listed.device, check.found.device) ||
        differs(listed.inode, check.found.inode) ||
        differs(listed.length, static_cast<int64_t>(status.st_size)) || differs(listed.allocatedBytes, allocated) ||
        differs(listed.modified, modificationDate(status))) {
        check.change = ItemChange::changed;
        return check;
    }
    if (listed.newestEntry) {
        // O_NOFOLLOW refuses a link put in place of the folder since the fstatat.
        UniqueFd folder(::openat(parentFd, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
        struct stat opened;
        // The folder listed must be the one looked at.
        if (!folder || ::fstat(folder.get(), &opened) != 0 || FileIdentity::of(opened) != check.found) {
            check.change = ItemChange::changed;
            return check;
        }
        // A failed listing gives nullopt, which differs from any recorded value, so an unreadable
        // folder counts as changed.
        if (newestEntryDate(folder.get()) != listed.newestEntry) check.change = ItemChange::changed;
    }
    return check;
}

ItemCheck checkListedItem(const ListedItem& listed) {
    std::optional<ParentFolder> parent = openParentNoFollow(listed.path);
    // An unreachable parent, or a link on the way, reports gone with an empty identity.
    if (!parent) return {ItemChange::gone, {}};
    return checkListedItem(parent->fd.get(), parent->name, listed);
}

std::optional<ListedItem> listedNow(const std::string& path) {
    std::optional<ParentFolder> parent = openParentNoFollow(path);
    struct stat status;
    if (!parent || ::fstatat(parent->fd.get(), parent->name.c_str(), &status, AT_SYMLINK_NOFOLLOW) != 0)
        return std::nullopt;
    ListedItem item;
    item.path = path;
    const FileIdentity identity = FileIdentity::of(status);
    item.kind = identity.kind;
    item.device = identity.device;
    item.inode = identity.inode;
    if (!S_ISDIR(status.st_mode)) {
        item.length = static_cast<int64_t>(status.st_size);
        item.allocatedBytes = static_cast<int64_t>(status.st_blocks) * 512;
        item.modified = modificationDate(status);
    }
    return item;
}

std::optional<NewestEntryDate> newestEntryDate(int fd) {
    struct stat self;
    if (::fstat(fd, &self) != 0) return std::nullopt;
    FolderLineage lineage(static_cast<uint64_t>(self.st_dev));
    lineage.push(static_cast<uint64_t>(self.st_ino));
    DirectoryReader reader;
    reader.start(fd, noAccessDates, lineage);
    std::optional<Date> newest;
    DirectoryReader::Entry entry;
    // A folder without entries leaves newest empty, which still equals a recorded empty folder.
    while (reader.next(entry))
        if (!newest || entry.modified > *newest) newest = entry.modified;
    // A read that broke off gives nothing rather than the newest date of a partial listing.
    if (reader.failed()) return std::nullopt;
    return NewestEntryDate{newest};
}

}  // namespace spanwell
