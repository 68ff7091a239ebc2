#include "platform/CleanupGuard.h"

#include <sys/stat.h>

#include <algorithm>

#include "platform/NoFollowPath.h"
#include "platform/Paths.h"
#include "base/PathText.h"

namespace spanwell {

namespace {

bool leadsTo(const FileIdentity& identity, const std::string& path) {
    std::optional<FileIdentity> other = followedIdentity(path);
    return other && *other == identity;
}

// Whether the folder at `path` is or holds `kept`: by the texts, or by the
// folder each leads to, so that a spelling through a link or a bind mount of
// a folder above `kept` counts too.
bool isOrHolds(const std::string& path, const std::string& kept) {
    if (isWithin(kept, path)) return true;
    std::optional<FileIdentity> folder = followedIdentity(path);
    std::optional<std::string> resolved = resolvedPath(kept);
    if (!folder || !folder->isDirectory() || !resolved) return false;
    for (std::string above = *resolved;; above = parentFolder(above)) {
        if (leadsTo(*folder, above)) return true;
        if (above == "/") return false;
    }
}

}  // namespace

CleanupGuard::CleanupGuard(std::string home, std::vector<std::string> scanRoots,
                           std::vector<std::string> foldersToEmpty, std::string trash,
                           std::vector<std::string> keptFolders)
    : home_(trimTrailingSlashes(home)), trash_(trash.empty() ? std::string() : trimTrailingSlashes(trash)) {
    for (const auto& root : scanRoots) scanRoots_.push_back(trimTrailingSlashes(root));
    for (const auto& folder : foldersToEmpty) foldersToEmpty_.push_back(trimTrailingSlashes(folder));
    for (const auto& folder : keptFolders)
        if (!folder.empty()) keptFolders_.push_back(trimTrailingSlashes(folder));
}

CleanupGuard CleanupGuard::forLayout(const Layout& layout) {
    std::vector<std::string> folders = layout.cataloguePaths();
    folders.push_back(layout.trashFolder);
    return CleanupGuard(layout.home, layout.scanRoots, std::move(folders), layout.trashFolder,
                        {layout.dataHome, layout.configHome, layout.trashFolder});
}

std::optional<Refusal> CleanupGuard::check(std::string_view given, bool refuseMountPoint) const {
    if (!isPlainAbsolutePath(given)) return Refusal::notPlainAbsolute;
    const std::string path = trimTrailingSlashes(given);
    if (path == "/") return Refusal::root;
    if (isWithin(home_, path)) return Refusal::homeOrAncestor;
    if (std::find(scanRoots_.begin(), scanRoots_.end(), path) != scanRoots_.end()) return Refusal::scanRoot;

    // Another spelling of the same folder: a link on the way, a bind mount.
    // A link that leads to the home folder or above it counts as that folder
    // too: taking it away (as with /home a link on some systems) cuts the
    // way to the home folder as surely as removing the folder would.
    std::optional<PathStatus> own = statusNoFollow(path);
    if (!own) return std::nullopt;
    std::optional<FileIdentity> followed = own->identity;
    if (own->identity.isLink()) followed = followedIdentity(path);
    if (followed && followed->isDirectory()) {
        if (leadsTo(*followed, "/")) return Refusal::root;
        for (std::string folder = home_;;) {
            if (leadsTo(*followed, folder)) return Refusal::homeOrAncestor;
            size_t slash = folder.rfind('/');
            if (slash == std::string::npos || folder.size() <= 1) break;
            folder.resize(slash == 0 ? 1 : slash);
        }
    }
    // A link to a scan root goes as itself; only the folder is protected.
    if (own->identity.isDirectory())
        for (const auto& root : scanRoots_)
            if (leadsTo(own->identity, root)) return Refusal::scanRoot;
    if (refuseMountPoint && own->isMountRoot) return Refusal::mountPoint;
    return std::nullopt;
}

std::optional<Refusal> CleanupGuard::checkItem(std::string_view path) const { return check(path, true); }

std::optional<Refusal> CleanupGuard::checkFolderToEmpty(std::string_view path,
                                                       const std::vector<std::string>& trashFolders) const {
    if (std::optional<Refusal> refusal = check(path, false)) return refusal;
    const std::string folder = trimTrailingSlashes(path);
    if (std::find(foldersToEmpty_.begin(), foldersToEmpty_.end(), folder) == foldersToEmpty_.end())
        return Refusal::notCleanableFolder;
    // The Trash is emptied item by item, as a Trash; every other folder to
    // empty is a cache place.
    if (folder == trash_) return std::nullopt;
    for (const auto* kept : {&keptFolders_, &trashFolders})
        for (const std::string& keptFolder : *kept)
            if (isOrHolds(folder, keptFolder)) return Refusal::holdsKeptFolder;
    return std::nullopt;
}

}  // namespace spanwell
