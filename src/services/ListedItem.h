#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/Date.h"
#include "platform/NoFollowPath.h"

namespace spanwell {

// What a list showed of an item that a cleanup may take away: the scan's
// record of a large file or an application, a folder of the size tree, a
// copy the duplicate search found, a place read when the cleanup was
// staged. Right before the removal the item must still be that: an absent
// value is not compared, the kind always is; an item whose listing does not
// tell which object it was (identifiesObject) is not taken away whole.
// The newest modification date of a folder's entries, in whole seconds, as
// the walk reads them; none for a folder without entries.
struct NewestEntryDate {
    std::optional<Date> date;

    friend bool operator==(const NewestEntryDate&, const NewestEntryDate&) = default;
};

struct ListedItem {
    std::string path;
    uint32_t kind = 0;  // the S_IFMT bits
    std::optional<uint64_t> device;
    std::optional<uint64_t> inode;
    std::optional<int64_t> length;          // a file's logical bytes
    std::optional<int64_t> allocatedBytes;  // a file's 512-byte blocks × 512
    std::optional<Date> modified;           // its own modification time, Date::fromUnixNanoseconds
    // A folder of the size tree: the newest date of its entries (none: not
    // recorded, as for any other item).
    std::optional<NewestEntryDate> newestEntry;
    // A duplicate copy: its status change time (ctime, nanoseconds since the
    // Unix epoch) when the search read its contents. Not compared here: a
    // copy whose status changed since is compared with its kept copy again.
    std::optional<int64_t> statusChanged;

    friend bool operator==(const ListedItem&, const ListedItem&) = default;
};

// Whether the listing tells the object from another of the same kind and
// size put in its place: by its device and inode, its modification time, or
// for a folder of the size tree the newest date of its entries. A list
// saved before these were kept holds none of them.
bool identifiesObject(const ListedItem& listed);

// One item of a staged cleanup, as the store vouches for it.
struct StagedItem {
    ListedItem listed;
    // A duplicate copy: the copy its group keeps, which must still be as
    // listed when this one goes, so the contents stay on disk.
    std::optional<ListedItem> keeper;
    bool needsKeeper = false;
    // Why the store cannot vouch for the item (not listed by the scan on
    // show, outside every scanned folder); empty when it can.
    std::string refusal;
    // An application, or one of the places that go with it: the
    // application's path (empty for any other item). Such an item goes only
    // while the application listing finds an application there and lists
    // the item with it.
    std::string application;

    friend bool operator==(const StagedItem&, const StagedItem&) = default;
};

// Why an item is not the one listed.
enum class ItemChange {
    gone,         // nothing is there, or a folder on the way is not
    changed,      // another kind, another object, another size, time or entries
};

// What a look at an item found: the object the path holds now (the one a
// removal that follows must still find) and how it differs from the list.
struct ItemCheck {
    std::optional<ItemChange> change;
    FileIdentity found;
    int64_t statusChanged = 0;  // what was found's ctime, nanoseconds since the Unix epoch
};

// Compares the entry `name` of the open folder `parentFd`, not followed,
// with `listed`.
ItemCheck checkListedItem(int parentFd, const std::string& name, const ListedItem& listed);

// The same for the item at a plain absolute path, every folder on the way
// reached without following a link.
ItemCheck checkListedItem(const ListedItem& listed);

// What the path holds now, as a list records it: the kind, device and inode,
// and for a file its sizes and modification time (a folder's own time
// changes with every entry made in it, so it is not kept). Nothing when
// there is nothing there.
std::optional<ListedItem> listedNow(const std::string& path);

// The newest modification date of the entries of the open, readable folder
// `fd` as the walk reads them (whole seconds; links and entries that cannot
// be read left out); nothing when it cannot be listed.
std::optional<NewestEntryDate> newestEntryDate(int fd);

}  // namespace spanwell
