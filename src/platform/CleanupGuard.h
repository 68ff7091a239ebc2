#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/Layout.h"

namespace spanwell {

// Why the guard will not let a cleanup step act on a path.
enum class Refusal {
    notPlainAbsolute,    // relative, empty, or with an empty, "." or ".." component or a NUL byte
    root,                // "/"
    homeOrAncestor,      // the home folder or a folder above it, or a link that leads to one
    scanRoot,            // a folder a full scan starts from
    mountPoint,          // the root of a mount
    notCleanableFolder,  // emptying asked of a folder other than the catalogue's and the Trash
    holdsKeptFolder,     // emptying asked of a cache place that is or holds the data or config home, or a Trash
};

// The last check before a cleanup step touches the disk. Paths are compared
// as texts (one trailing "/" ignored) and, for what exists, by the object
// they lead to, so another spelling of a protected folder is refused too.
class CleanupGuard {
public:
    // `foldersToEmpty`: the only folders whose entries may be deleted
    // wholesale; `trash`, the one of them that is the user's Trash, emptied
    // as a Trash. `keptFolders`: folders that no other folder to empty may
    // be or hold (the home folder and those above it are refused anyway).
    CleanupGuard(std::string home, std::vector<std::string> scanRoots, std::vector<std::string> foldersToEmpty,
                 std::string trash = {}, std::vector<std::string> keptFolders = {});
    // The layout's home folder, scan roots, its catalogue folders and Trash,
    // and its data and config homes and Trash as kept folders.
    static CleanupGuard forLayout(const Layout& layout);

    // Whether the item at `path` may be moved to the Trash or deleted.
    std::optional<Refusal> checkItem(std::string_view path) const;
    // Whether the entries of the folder at `path` may all be deleted (the
    // folder itself stays, so it may be a mount point). A cache place (any
    // folder to empty but the Trash) that is or holds a kept folder or one of
    // `trashFolders` (the Trash's folders on every file system), by its path,
    // its path with links resolved or the folder it is, is refused: a setting
    // that makes a cache of ~/.local must not empty the user's data.
    std::optional<Refusal> checkFolderToEmpty(std::string_view path,
                                              const std::vector<std::string>& trashFolders = {}) const;

private:
    // A mount point may be emptied, but never goes itself.
    std::optional<Refusal> check(std::string_view path, bool refuseMountPoint) const;

    std::string home_;
    std::vector<std::string> scanRoots_;
    std::vector<std::string> foldersToEmpty_;
    std::string trash_;
    std::vector<std::string> keptFolders_;
};

}  // namespace spanwell
