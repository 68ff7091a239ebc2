#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/NoFollowPath.h"

namespace spanwell {

// One entry of a folder as it was listed: its no-follow status at that moment.
struct ListedEntry {
    std::string name;  // raw bytes
    FileIdentity identity;
    bool isDirectory = false;
    int64_t allocatedBytes = 0;  // 512 × blocks; 0 for a folder
    uint64_t links = 1;          // hard links to it
};

// Which names of a folder a listing keeps; the others are not looked at.
using EntryFilter = std::function<bool(const std::string& name)>;

// Lists the open, readable folder `fd`: every entry but "." and ".." (or
// those `wanted` keeps), symbolic links included (as links), in the order of
// their inode numbers (the order that removes them fastest). False when the
// folder cannot be read or the status of an entry cannot be read; an entry
// that vanishes meanwhile is left out.
bool listEntries(int fd, std::vector<ListedEntry>& entries, const EntryFilter& wanted = {});

// How much a listing reads of each entry.
enum class ListingDetail {
    status,      // each entry's own status, as listEntries reads it
    // Each entry's identity (with isDirectory) only, taken where the file
    // system's folder records are known to carry the inode numbers its
    // statuses give (on the folder's device), else read as `status` does;
    // `allocatedBytes` and `links` are not read. Enough for entries that are
    // removed with removeEntry and their identity: the removal reads the
    // entry's status then, and refuses one that is not the entry listed.
    identity,
};

// The entries of the folder at a plain absolute path, reached without
// following any link, in the order of their inode numbers.
struct FolderListing {
    enum class Status { listed, missing, failed };
    Status status = Status::failed;
    std::vector<ListedEntry> entries;
};
FolderListing listFolderNoFollow(std::string_view path, const EntryFilter& wanted = {},
                                 ListingDetail detail = ListingDetail::status);

struct RemovalResult {
    bool removed = false;      // this removal took the item away, with everything in it
    int64_t bytesRemoved = 0;  // allocated bytes of the files and links whose last link it unlinked, even when
                               // the removal failed; a file that keeps a link elsewhere frees nothing
    bool alreadyGone = false;  // the item was not there, or went meanwhile by another hand: nothing failed,
                               // but this removal did not take it away
};

// Called with each folder of a removal right after it was listed and before
// anything in it is removed: the folder's descriptor and its path relative
// to the removed item ("" for the item itself).
using AfterListing = std::function<void(int folderFd, const std::string& relativePath)>;

// Descriptors a removal holds open at most (besides the item's parent): the
// shallowest folders are closed beyond it and opened again through ".." on
// the way back up, so that no depth exhausts the process's descriptors.
inline constexpr size_t removalDescriptorLimit = 64;

// Deletes the item at a plain absolute path, a folder with everything in it.
// Nothing is followed: the path is walked without links, a symbolic link is
// unlinked as itself, and every step inside is relative to the open parent
// folder. A folder is entered only when it is still the one listed (a folder
// swapped for a link or another folder meanwhile is a failure and stays) and
// lies on the item's own file system and mount; nothing of another mount is
// touched. With `expected`, the item itself must still be that object.
// The removal goes on past a failure inside and removes what it can.
RemovalResult removeItem(std::string_view path, const std::optional<FileIdentity>& expected = std::nullopt,
                         const AfterListing& afterListing = {});

// removeItem for the entry `name` of the open folder `parentFd` (an O_PATH
// descriptor will do), which the caller reached without following links.
RemovalResult removeEntry(int parentFd, const std::string& name,
                          const std::optional<FileIdentity>& expected = std::nullopt,
                          const AfterListing& afterListing = {});

}  // namespace spanwell
