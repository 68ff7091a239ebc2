#include "services/RemovalScope.h"

#include <fcntl.h>
#include <sys/stat.h>

#include "base/PathText.h"
#include "base/TextPieces.h"
#include "platform/FileDescriptor.h"
#include "platform/NoFollowPath.h"
#include "services/Volumes.h"

namespace spanwell {

namespace {

// The deepest of `tops` that `path` lies strictly inside.
const std::string* deepestTop(std::string_view path, const std::vector<std::string>& tops,
                              const std::string* deepest) {
    for (const std::string& top : tops)
        if (isStrictlyWithin(path, top) && (!deepest || top.size() > deepest->size())) deepest = &top;
    return deepest;
}

// Whether every folder from `top` (exclusive) down to the item's parent is
// reached without a link and lies on the mount of `top`.
std::optional<RemovalReason> checkWayDown(const std::string& top, std::string_view item) {
    UniqueFd current(::open(top.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
    if (!current) return std::nullopt;  // gone: the removal finds nothing there
    const std::string_view below = item.substr(top == "/" ? 1 : top.size() + 1);
    std::vector<std::string_view> components = splitDroppingEmpty(below, '/');
    if (!components.empty()) components.pop_back();  // the item itself
    for (std::string_view component : components) {
        const std::string name(component);
        UniqueFd next(::openat(current.get(), name.c_str(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
        if (!next) {
            if (errno == ELOOP || errno == ENOTDIR) return RemovalReason::outsideScan;
            return std::nullopt;
        }
        if (isMountRoot(next.get())) return RemovalReason::otherFileSystem;
        current = std::move(next);
    }
    return std::nullopt;
}

}  // namespace

RemovalScope::RemovalScope(Layout layout, Trash trash) : layout_(std::move(layout)), trash_(std::move(trash)) {
    for (const std::string& root : layout_.scanRoots) tops_.push_back(trimTrailingSlashes(root));
}

const std::vector<std::string>& RemovalScope::protectedFolders() const {
    if (!protected_) {
        protected_ = tops_;
        protected_->push_back(trimTrailingSlashes(layout_.home));
        for (const std::string* folder : {&layout_.dataHome, &layout_.configHome, &layout_.trashFolder})
            if (!folder->empty()) protected_->push_back(trimTrailingSlashes(*folder));
        for (const std::string& folder : trash_.folders()) protected_->push_back(trimTrailingSlashes(folder));
    }
    return *protected_;
}

const std::vector<std::string>& RemovalScope::volumeRoots() const {
    if (!volumeRoots_) {
        volumeRoots_.emplace();
        for (const VolumeInfo& volume : mountedVolumes(layout_))
            if (!volume.isBoot) volumeRoots_->push_back(trimTrailingSlashes(volume.url.path));
    }
    return *volumeRoots_;
}

std::optional<RemovalReason> RemovalScope::check(std::string_view given, bool wholeItem) const {
    const std::string path = trimTrailingSlashes(given);
    if (wholeItem) {
        const std::optional<PathStatus> own = statusNoFollow(path);
        // A folder given by another name (a link above it, a bind mount) is
        // the protected folder when it is the same directory.
        const bool isFolder = own && own->identity.isDirectory();
        for (const std::string& folder : protectedFolders()) {
            if (isWithin(folder, path)) return RemovalReason::protectedFolder;
            if (!isFolder) continue;
            const std::optional<FileIdentity> followed = followedIdentity(folder);
            if (followed && *followed == own->identity) return RemovalReason::protectedFolder;
        }
    }
    const std::string* top = deepestTop(path, tops_, nullptr);
    // Another volume's root may lie inside a scan root (a disk mounted in
    // the home folder): the deepest top is the one the scan measured from.
    top = deepestTop(path, volumeRoots(), top);
    if (!top) return RemovalReason::outsideScan;
    return checkWayDown(*top, path);
}

}  // namespace spanwell
