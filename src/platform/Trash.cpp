#include "platform/Trash.h"

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <ctime>

#include "base/FileURL.h"
#include "platform/MountTable.h"
#include "platform/NoFollowPath.h"
#include "base/PathText.h"
#include "platform/Paths.h"

namespace spanwell {

namespace {

constexpr size_t maximumNameLength = 255;
constexpr std::string_view infoSuffix = ".trashinfo";
// Far more than any trash holds of one name; it bounds the search.
constexpr int maximumAttempts = 100'000;

// The two folders of one usable trash.
struct TrashFolders {
    UniqueFd files;
    UniqueFd info;
    std::string folder;  // the trash folder itself
    std::string topdir;  // the top of its file system, or empty for the home trash
};

// The top of the file system an item lies on.
struct TopFolder {
    UniqueFd fd;
    std::string path;
};

enum class Placed { moved, otherFileSystem, failed };

UniqueFd openFolderAt(int parent, const char* name) {
    return UniqueFd(::openat(parent, name, O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
}

// `name` inside `parent`, made (mode 0700) unless it exists; never a link.
UniqueFd makeFolderAt(int parent, const char* name) {
    if (::mkdirat(parent, name, 0700) != 0 && errno != EEXIST) return {};
    return openFolderAt(parent, name);
}

// A trash folder must be the user's own and writable by no one else; another
// user could otherwise read or swap what goes in.
bool isOwnPrivateFolder(int fd) {
    struct stat status;
    return ::fstat(fd, &status) == 0 && S_ISDIR(status.st_mode) && status.st_uid == ::geteuid() &&
           (status.st_mode & 022) == 0;
}

std::optional<TrashFolders> openTrashFolders(const UniqueFd& trash, std::string folder, std::string topdir) {
    if (!trash) return std::nullopt;
    UniqueFd files = makeFolderAt(trash.get(), "files");
    UniqueFd info = makeFolderAt(trash.get(), "info");
    if (!files || !info) return std::nullopt;
    return TrashFolders{std::move(files), std::move(info), std::move(folder), std::move(topdir)};
}

std::string localDeletionDate() {
    std::time_t now = std::time(nullptr);
    std::tm local{};
    ::localtime_r(&now, &local);
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%S", &local);
    return text;
}

// The deepest folder above the item that is the root of a mount, reached by
// climbing ".." from the item's folder (".." is never a link).
std::optional<TopFolder> findTopFolder(const std::string& item) {
    std::string folder = parentFolder(item);
    UniqueFd fd = openFolderNoFollow(folder, false);
    while (fd && folder != "/" && !isMountRoot(fd.get())) {
        fd = openFolderAt(fd.get(), "..");
        folder = parentFolder(folder);
    }
    if (!fd) return std::nullopt;
    return TopFolder{std::move(fd), folder};
}

// The user's trash folder at the top of a file system: with `shared`,
// $topdir/.Trash/$uid, when an administrator made $topdir/.Trash a sticky
// folder (and not a link); else $topdir/.Trash-$uid. Made when missing and
// `make` is set. Empty unless it is the user's own and writable by no one else.
struct TopTrash {
    UniqueFd fd;
    std::string name;  // below the top
};

TopTrash topTrash(int topFd, bool shared, bool make) {
    const std::string uid = std::to_string(::geteuid());
    auto mine = [make](int parent, const std::string& name) {
        UniqueFd fd = make ? makeFolderAt(parent, name.c_str()) : openFolderAt(parent, name.c_str());
        if (fd && !isOwnPrivateFolder(fd.get())) fd.reset();
        return fd;
    };
    if (!shared) return {mine(topFd, ".Trash-" + uid), ".Trash-" + uid};
    struct stat status;
    if (::fstatat(topFd, ".Trash", &status, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISDIR(status.st_mode) ||
        !(status.st_mode & S_ISVTX))
        return {};
    UniqueFd sharedFd = openFolderAt(topFd, ".Trash");
    struct stat opened;
    if (!sharedFd || ::fstat(sharedFd.get(), &opened) != 0 || FileIdentity::of(opened) != FileIdentity::of(status))
        return {};
    return {mine(sharedFd.get(), uid), ".Trash/" + uid};
}

struct Placing {
    Placed placed = Placed::failed;
    std::string name;
};

// Writes the NAME.trashinfo under a free name, then renames the item beside
// it. Any failure takes the info file away again and leaves the item.
Placing placeInto(const TrashFolders& trash, int parentFd, const std::string& leaf, const std::string& item,
                  const std::string& date) {
    std::string pathText = trash.topdir.empty() ? item
                           : trash.topdir == "/" ? item.substr(1)
                                                 : item.substr(trash.topdir.size() + 1);
    const std::string info = trashInfoText(pathText, date);
    for (int attempt = 1; attempt <= maximumAttempts; ++attempt) {
        std::string name = trashEntryName(leaf, attempt);
        std::string infoName = name + std::string(infoSuffix);
        UniqueFd infoFd(::openat(trash.info.get(), infoName.c_str(),
                                 O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
        if (!infoFd) {
            if (errno == EEXIST) continue;
            return {};
        }
        auto dropInfo = [&] { ::unlinkat(trash.info.get(), infoName.c_str(), 0); };
        struct stat taken;
        if (::fstatat(trash.files.get(), name.c_str(), &taken, AT_SYMLINK_NOFOLLOW) == 0) {
            // An item without its info file holds the name.
            infoFd.reset();
            dropInfo();
            continue;
        }
        bool written = writeAll(infoFd.get(), info);
        if (::close(infoFd.release()) != 0) written = false;
        if (!written) {
            dropInfo();
            return {};
        }
        int renamed = ::renameat2(parentFd, leaf.c_str(), trash.files.get(), name.c_str(), RENAME_NOREPLACE);
        if (renamed != 0 && errno == EINVAL)  // a file system without RENAME_NOREPLACE; the name was free just now
            renamed = ::renameat(parentFd, leaf.c_str(), trash.files.get(), name.c_str());
        if (renamed == 0) return {Placed::moved, std::move(name)};
        int error = errno;
        dropInfo();
        if (error == EEXIST || error == ENOTEMPTY) continue;
        return {error == EXDEV ? Placed::otherFileSystem : Placed::failed, {}};
    }
    return {};
}

}  // namespace

Trash::Trash(std::string homeTrash, std::string systemRoot, std::string home)
    : homeTrash_(lexicallyNormalPath(homeTrash)),
      systemRoot_(systemRoot.empty() ? std::string() : lexicallyNormalPath(systemRoot)),
      home_(home.empty() ? std::string() : lexicallyNormalPath(home)) {}

bool Trash::servesTop(const std::string& top) const {
    return systemRoot_.empty() || isWithin(top, systemRoot_) || (!home_.empty() && isWithin(top, home_));
}

std::string Trash::resolvedHomeFolder() const {
    std::optional<std::string> dataHome = resolvedPath(parentFolder(homeTrash_));
    return dataHome ? childPath(*dataHome, "Trash") : homeTrash_;
}

std::optional<Trash::Placement> Trash::moveToTrash(std::string_view path,
                                                   const std::optional<FileIdentity>& expected) const {
    if (!isPlainAbsolutePath(path) || path == "/") return std::nullopt;
    std::string item(path);
    if (item.back() == '/') item.pop_back();
    std::optional<ParentFolder> parent = openParentNoFollow(item);
    if (!parent) return std::nullopt;
    struct stat status;
    if (::fstatat(parent->fd.get(), parent->name.c_str(), &status, AT_SYMLINK_NOFOLLOW) != 0) return std::nullopt;
    if (expected && FileIdentity::of(status) != *expected) return std::nullopt;
    if (isMountPoint(item)) return std::nullopt;  // a mount point never moves
    // Nor does a folder holding one: the mount would go into the trash with
    // it, still mounted, and be emptied with it.
    if (S_ISDIR(status.st_mode) && hasMountBelow(readMountTable(""), item, "")) return std::nullopt;
    const std::string date = localDeletionDate();

    // The home trash serves the items of its own file system.
    const std::string dataHome = parentFolder(homeTrash_);
    makeFolders(dataHome, 0700);
    UniqueFd dataFd(::open(dataHome.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
    struct stat home;
    if (dataFd && (::fstatat(dataFd.get(), "Trash", &home, AT_SYMLINK_NOFOLLOW) == 0 ||
                   ::fstat(dataFd.get(), &home) == 0) &&
        home.st_dev == status.st_dev) {
        // Like the trash folders of other file systems, the home trash is
        // used only when it is the user's own and no one else may write in it.
        UniqueFd trash = makeFolderAt(dataFd.get(), "Trash");
        if (!trash || !isOwnPrivateFolder(trash.get())) return std::nullopt;
        std::optional<TrashFolders> folders = openTrashFolders(trash, resolvedHomeFolder(), "");
        if (!folders) return std::nullopt;
        Placing placing = placeInto(*folders, parent->fd.get(), parent->name, item, date);
        if (placing.placed == Placed::moved) return Placement{folders->folder, placing.name};
        if (placing.placed == Placed::failed) return std::nullopt;
    }

    std::optional<TopFolder> top = findTopFolder(item);
    if (!top || !servesTop(top->path)) return std::nullopt;
    for (bool shared : {true, false}) {
        TopTrash trash = topTrash(top->fd.get(), shared, true);
        std::optional<TrashFolders> folders = openTrashFolders(trash.fd, childPath(top->path, trash.name), top->path);
        if (!folders) continue;
        Placing placing = placeInto(*folders, parent->fd.get(), parent->name, item, date);
        if (placing.placed == Placed::moved) return Placement{folders->folder, placing.name};
    }
    return std::nullopt;
}

std::vector<std::string> Trash::folders() const {
    std::vector<std::string> found;
    std::vector<FileIdentity> seen;
    auto add = [&](const std::string& path, int fd) {
        struct stat status;
        if (::fstat(fd, &status) != 0 || !S_ISDIR(status.st_mode)) return;
        const FileIdentity identity = FileIdentity::of(status);
        if (std::find(seen.begin(), seen.end(), identity) != seen.end()) return;  // a bind mount shows it again
        seen.push_back(identity);
        found.push_back(path);
    };
    const std::string home = resolvedHomeFolder();
    if (UniqueFd fd = openFolderNoFollow(home, false)) add(home, fd.get());
    for (const MountEntry& entry : readMountTable("")) {
        if (entry.type == "autofs") continue;  // looking into it would mount it
        const std::string& top = entry.mountPoint;
        if (!servesTop(top)) continue;
        UniqueFd topFd = openFolderNoFollow(top, false);
        if (!topFd) continue;
        for (bool shared : {true, false}) {
            TopTrash trash = topTrash(topFd.get(), shared, false);
            if (trash.fd) add(childPath(top, trash.name), trash.fd.get());
        }
    }
    return found;
}

std::optional<std::string> Trash::infoFileFor(std::string_view itemPath) const {
    return trashInfoFile(itemPath, {resolvedHomeFolder()});
}

bool isTopTrashName(std::string_view name) {
    if (name == ".Trash") return true;
    constexpr std::string_view prefix = ".Trash-";
    if (!name.starts_with(prefix) || name.size() == prefix.size()) return false;
    name.remove_prefix(prefix.size());
    return std::all_of(name.begin(), name.end(), [](char c) { return c >= '0' && c <= '9'; });
}

std::optional<std::string> trashInfoFile(std::string_view itemPath, const std::vector<std::string>& trashFolders) {
    if (!itemPath.empty() && itemPath.back() == '/') itemPath.remove_suffix(1);
    const std::string item(itemPath);
    const std::string files = parentFolder(item);
    const std::string trash = parentFolder(files);
    if (files.size() <= trash.size() || files.substr(trash.size()) != (trash == "/" ? "files" : "/files") ||
        std::find(trashFolders.begin(), trashFolders.end(), trash) == trashFolders.end())
        return std::nullopt;
    return childPath(trash, "info/" + item.substr(files.size() + 1) + std::string(infoSuffix));
}

std::string trashEntryName(std::string_view name, int attempt) {
    const size_t dot = name.rfind('.');
    const bool hasExtension = dot != std::string_view::npos && dot > 0;
    std::string_view stem = hasExtension ? name.substr(0, dot) : name;
    std::string_view extension = hasExtension ? name.substr(dot) : std::string_view();
    std::string suffix;
    if (attempt > 1) suffix.append(".").append(std::to_string(attempt));
    const size_t room = maximumNameLength - infoSuffix.size();
    if (extension.size() + suffix.size() >= room / 2) {
        stem = name;  // an extension that long is no extension
        extension = {};
    }
    if (stem.size() + suffix.size() + extension.size() > room)
        stem = stem.substr(0, room - suffix.size() - extension.size());
    return std::string(stem) + suffix + std::string(extension);
}

std::string trashInfoText(std::string_view path, std::string_view deletionDate) {
    // The percent-encoding of a file URL's path: every byte survives.
    std::string encoded = FileURL(std::string(path)).absoluteString().substr(std::string_view("file://").size());
    return "[Trash Info]\nPath=" + encoded + "\nDeletionDate=" + std::string(deletionDate) + "\n";
}

}  // namespace spanwell
