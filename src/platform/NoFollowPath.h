#pragma once

#include <sys/stat.h>
#include <sys/sysmacros.h>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/FileDescriptor.h"

namespace spanwell {

// Which file-system object a name led to, as a no-follow status reports it.
// The kind is part of it: a freed inode number may come back at once as a
// link in the same folder.
struct FileIdentity {
    uint64_t device = 0;
    uint64_t inode = 0;
    uint32_t kind = 0;  // the S_IFMT bits

    static FileIdentity of(const struct stat& status) {
        return {static_cast<uint64_t>(status.st_dev), static_cast<uint64_t>(status.st_ino),
                static_cast<uint32_t>(status.st_mode & S_IFMT)};
    }
    static FileIdentity of(const struct statx& status) {
        return {static_cast<uint64_t>(makedev(status.stx_dev_major, status.stx_dev_minor)), status.stx_ino,
                static_cast<uint32_t>(status.stx_mode & S_IFMT)};
    }
    bool isDirectory() const { return kind == S_IFDIR; }
    bool isLink() const { return kind == S_IFLNK; }
    friend bool operator==(const FileIdentity&, const FileIdentity&) = default;
};

// An absolute path whose components are neither empty, "." nor "..", with no
// NUL byte; one trailing "/" is allowed, as folder URLs keep it. Only such a
// path names one place without interpretation.
bool isPlainAbsolutePath(std::string_view path);

// Opens the folder at a plain absolute path one component at a time from "/",
// so that a symbolic link anywhere on the way is refused rather than followed.
// With `forListing` the descriptor can be read; otherwise it is an O_PATH
// descriptor that serves as the folder of the *at calls. Empty, with errno
// set, when the folder cannot be reached.
UniqueFd openFolderNoFollow(std::string_view path, bool forListing);

// The folder holding the last component of a plain absolute path other than
// "/", reached as openFolderNoFollow does, and that last component.
struct ParentFolder {
    UniqueFd fd;
    std::string name;
};
std::optional<ParentFolder> openParentNoFollow(std::string_view path);

// True when the open folder `fd` is the root of a mount (another file
// system, or a bind mount of a part of one).
bool isMountRoot(int fd);

// The object at `path` (not followed when it is a link), and whether it is
// the root of a mount, in one look where the system can tell; nothing when
// there is nothing at `path`.
struct PathStatus {
    FileIdentity identity;
    bool isMountRoot = false;
};
std::optional<PathStatus> statusNoFollow(const std::string& path);

// True when the object at `path` (not followed when it is a link) is the root
// of a mount. False when there is nothing at `path`.
bool isMountPoint(const std::string& path);

// The object `path` leads to, links followed (a protected folder may be
// named through a link); nothing when it cannot be reached.
std::optional<FileIdentity> followedIdentity(const std::string& path);

}  // namespace spanwell
