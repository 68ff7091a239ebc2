/*
 * Opens and inspects absolute paths without following a symbolic link in any component, and tells
 * whether a folder is the root of a mount. isPlainAbsolutePath gates the opening functions, which
 * walk from "/" one component at a time with openat and O_NOFOLLOW, so a link anywhere makes the
 * walk fail instead of leading elsewhere. Mount roots come from statx's mount-root attribute where
 * the kernel reports it; otherwise they are inferred by comparing a folder with its parent.
 */
#include "platform/NoFollowPath.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>

#include "base/TextPieces.h"

namespace spanwell {

namespace {

int openAt(int folder, const char* name, int flags) {
    int fd;
    do {
        // O_DIRECTORY and O_NOFOLLOW make every step fail on a link or on anything that is not a
        // folder. The call is repeated when a signal interrupts it.
        fd = ::openat(folder, name, flags | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    } while (fd < 0 && errno == EINTR);
    return fd;
}

// The mount-root flag of statx, or nothing on kernels that do not report it.
std::optional<bool> mountRootAttribute(int folder, const char* name, int flags) {
    struct statx status {};
    // A failed statx gives false rather than nothing, so isMountRoot answers false and does not
    // fall back to comparing with the parent.
    if (::statx(folder, name, flags | AT_SYMLINK_NOFOLLOW, STATX_BASIC_STATS, &status) != 0) return false;
    if (!(status.stx_attributes_mask & STATX_ATTR_MOUNT_ROOT)) return std::nullopt;
    return (status.stx_attributes & STATX_ATTR_MOUNT_ROOT) != 0;
}

bool differsFromParent(const struct stat& self, const struct stat& parent) {
    // A different device starts another file system; the same object as its
    // own parent is the top of the tree.
    return self.st_dev != parent.st_dev || self.st_ino == parent.st_ino;
}

}  // namespace

bool isPlainAbsolutePath(std::string_view path) {
    if (path.empty() || path.front() != '/' || path.find('\0') != std::string_view::npos) return false;
    if (path == "/") return true;
    // One trailing slash is allowed. "/a//b", "/a/./b" and "/a//" each produce an empty or dot
    // component and are refused.
    if (path.back() == '/') path.remove_suffix(1);
    for (size_t start = 1;;) {
        size_t slash = path.find('/', start);
        std::string_view component = path.substr(start, slash == std::string_view::npos ? slash : slash - start);
        if (component.empty() || component == "." || component == "..") return false;
        if (slash == std::string_view::npos) return true;
        start = slash + 1;
    }
}

UniqueFd openFolderNoFollow(std::string_view path, bool forListing) {
    if (!isPlainAbsolutePath(path)) {
        errno = EINVAL;
        return {};
    }
    std::vector<std::string_view> components = splitDroppingEmpty(path, '/');
    // Intermediate folders are opened with O_PATH, which needs no read permission on them. Only
    // the final folder is opened O_RDONLY, and only when it is for listing; for "/" the root
    // itself is that final folder. A failed step leaves an empty UniqueFd, which ends the loop.
    UniqueFd current(openAt(AT_FDCWD, "/", components.empty() && forListing ? O_RDONLY : O_PATH));
    for (size_t i = 0; i < components.size() && current; ++i) {
        const bool last = i + 1 == components.size();
        std::string name(components[i]);
        current = UniqueFd(openAt(current.get(), name.c_str(), last && forListing ? O_RDONLY : O_PATH));
    }
    return current;
}

std::optional<ParentFolder> openParentNoFollow(std::string_view path) {
    if (!isPlainAbsolutePath(path) || path == "/") {
        errno = EINVAL;
        return std::nullopt;
    }
    if (path.back() == '/') path.remove_suffix(1);
    size_t slash = path.rfind('/');
    // For "/a/b" the parent is "/a" and the name is "b"; for "/a" the slash is at 0, so the parent
    // is "/".
    UniqueFd folder = openFolderNoFollow(slash == 0 ? std::string_view("/") : path.substr(0, slash), false);
    if (!folder) return std::nullopt;
    return ParentFolder{std::move(folder), std::string(path.substr(slash + 1))};
}

bool isMountRoot(int fd) {
    if (std::optional<bool> attribute = mountRootAttribute(fd, "", AT_EMPTY_PATH)) return *attribute;
    struct stat self, parent;
    // Without the attribute, the folder is compared with its ".." entry, as differsFromParent
    // describes.
    if (::fstat(fd, &self) != 0 || ::fstatat(fd, "..", &parent, 0) != 0) return false;
    return differsFromParent(self, parent);
}

std::optional<PathStatus> statusNoFollow(const std::string& path) {
    struct statx status {};
    if (::statx(AT_FDCWD, path.c_str(), AT_SYMLINK_NOFOLLOW, STATX_TYPE | STATX_INO, &status) != 0)
        return std::nullopt;
    PathStatus found{FileIdentity::of(status), false};
    if (status.stx_attributes_mask & STATX_ATTR_MOUNT_ROOT) {
        found.isMountRoot = (status.stx_attributes & STATX_ATTR_MOUNT_ROOT) != 0;
    } else if (!found.identity.isLink()) {
        struct stat self, parent;
        // The text before the last slash is empty for a path like "/x", so the parent stat uses
        // "/" instead. Without the attribute, a symbolic link keeps isMountRoot false.
        std::string folder = path.substr(0, path.find_last_of('/'));
        found.isMountRoot = ::lstat(path.c_str(), &self) == 0 &&
                            ::stat(folder.empty() ? "/" : folder.c_str(), &parent) == 0 &&
                            differsFromParent(self, parent);
    }
    return found;
}

std::optional<FileIdentity> followedIdentity(const std::string& path) {
    struct stat status;
    if (::stat(path.c_str(), &status) != 0) return std::nullopt;
    return FileIdentity::of(status);
}

bool isMountPoint(const std::string& path) {
    std::optional<PathStatus> status = statusNoFollow(path);
    return status && status->isMountRoot;
}

}  // namespace spanwell
