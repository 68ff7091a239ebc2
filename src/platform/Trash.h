#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/NoFollowPath.h"

namespace spanwell {

// The user's Trash as the freedesktop.org Trash standard lays it out:
// the home trash ($XDG_DATA_HOME/Trash) for items on its file system, and a
// trash at the top of each other file system ($topdir/.Trash/$uid when an
// administrator made a sticky $topdir/.Trash, else $topdir/.Trash-$uid).
// Every trash holds files/ with the items and info/ with one NAME.trashinfo
// per item.
//
// Items only ever move by rename: an item for which no trash on its own file
// system can be used stays where it is. Nothing is copied.
class Trash {
public:
    // `homeTrash`: the home trash folder, absolute; it is normalised
    // (lexicallyNormalPath), so a "..", "." or "//" in it never reaches the
    // system. Links in the folders above it are the user's own setting and
    // are resolved; "Trash", "files" and "info" themselves must be real
    // folders, and "Trash" the user's own and writable by no one else.
    // `systemRoot`: the prefix of the system's paths (Layout::root). Items
    // move by renames on the mounts that are really there, so the trash
    // folders are found at the tops of the mounts of the running system;
    // with a prefix (a sandboxed layout), only at those that lie below it or
    // in `home`, and items are moved to no other: every item moved in is one
    // that folders() finds again.
    explicit Trash(std::string homeTrash, std::string systemRoot = "", std::string home = "");

    // The home trash as given, and with the folders above it resolved.
    const std::string& homeFolder() const { return homeTrash_; }
    std::string resolvedHomeFolder() const;
    std::string filesFolder() const { return resolvedHomeFolder() + "/files"; }
    std::string infoFolder() const { return resolvedHomeFolder() + "/info"; }

    // Where a trashed item went: the trash folder (the one holding files/ and
    // info/) and the item's name in files/.
    struct Placement {
        std::string trashFolder;
        std::string name;
    };

    // Moves the item at a plain absolute path (a symbolic link moves as
    // itself) into the trash of its file system. The NAME.trashinfo is made
    // first (O_EXCL), with the item's percent-encoded path (absolute in the
    // home trash, relative to the top of the file system elsewhere) and the
    // local deletion time; an item whose name is taken gets "stem.N.ext".
    // Nothing when no trash could take the item; the item then stays. With
    // `expected`, the item must still be that object.
    std::optional<Placement> moveToTrash(std::string_view path,
                                         const std::optional<FileIdentity>& expected = std::nullopt) const;

    // The NAME.trashinfo of an item directly inside the home trash's files/
    // (a path as filesFolder() spells it); nothing for any other path.
    std::optional<std::string> infoFileFor(std::string_view itemPath) const;

    // Every trash folder of the user that is there: the home trash (resolved)
    // first, then those at the tops of the mounted file systems that are the
    // user's own and writable by no one else (never made here); each once,
    // none reached through a link. An automount point is not looked into.
    std::vector<std::string> folders() const;

private:
    // Whether the trash at the top of the file system mounted at `top` is one of the user's.
    bool servesTop(const std::string& top) const;

    std::string homeTrash_;
    std::string systemRoot_;
    std::string home_;
};

// Whether `name`, met at the top of a file system, is a trash folder: the
// shared ".Trash" (holding one per user) or a user's ".Trash-UID".
bool isTopTrashName(std::string_view name);

// The NAME.trashinfo of an item directly inside the files/ of one of the
// `trashFolders`; nothing for any other path.
std::optional<std::string> trashInfoFile(std::string_view itemPath, const std::vector<std::string>& trashFolders);

// The name an item gets in files/ at the `attempt`-th try (1 for the first):
// the item's own name, then "stem.2.ext", "stem.3.ext", …; shortened so that
// NAME.trashinfo still fits a file name.
std::string trashEntryName(std::string_view name, int attempt);

// The body of a NAME.trashinfo file.
std::string trashInfoText(std::string_view path, std::string_view deletionDate);

}  // namespace spanwell
