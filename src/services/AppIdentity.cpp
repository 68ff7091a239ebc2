/*
 * Turns a path into an AppIdentity under the layout's rules and lists installed applications.
 * readAppIdentity sends a mac path to readBundle, which reads Info.plist keys. On linux it uses
 * readSelfContained, which accepts an executable AppImage or a folder with a launcher and takes
 * name, version and id from the file name. listInstalledApps and listedAppAt both go through
 * appInEntry, so the same filters apply to a whole listing and to a single path.
 */
#include "services/AppIdentity.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <string_view>

#include "platform/AtomicFile.h"
#include "platform/FileDescriptor.h"
#include "base/PathText.h"
#include "platform/PropertyList.h"
#include "base/TextPieces.h"
#include "scan/DirectoryReader.h"
#include "services/AppFileName.h"

namespace spanwell {

namespace {

// Far above any real Info.plist; a larger file is not one.
constexpr size_t infoPlistMaximumBytes = size_t{4} << 20;
// Matched ignoring ASCII case. A name no longer than this is refused, so a bare ".AppImage" is no
// AppImage.
constexpr std::string_view appImageExtension = ".AppImage";

std::string_view lastComponent(std::string_view path) {
    size_t slash = path.rfind('/');
    return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

// The text after the last "." of a name that does not begin with it.
std::string_view extensionOf(std::string_view name) {
    // A leading dot marks a hidden name, not an extension: ".app" has none, while "X.app" gives
    // "app".
    size_t dot = name.rfind('.');
    return dot == std::string_view::npos || dot == 0 ? std::string_view() : name.substr(dot + 1);
}

std::string_view withoutExtension(std::string_view name) {
    size_t dot = name.rfind('.');
    return dot == std::string_view::npos || dot == 0 ? name : name.substr(0, dot);
}

// lstat, so a link to a folder does not count as a bundle folder.
bool isFolder(const std::string& path) {
    struct stat info;
    return ::lstat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

// 0111 accepts any of the owner, group or other execute bits.
bool isExecutableFile(const struct stat& info) { return S_ISREG(info.st_mode) && (info.st_mode & 0111) != 0; }

// The first entry named `key` when it holds a string.
const std::string* stringFor(const bplist::Value::Dict& dict, std::string_view key) {
    const bplist::Value* value = findEntry(dict, key);
    return value ? value->get<std::string>() : nullptr;
}

// The name starts as the file name without its extension, so "Foo.app" gives "Foo". That name
// stays whenever Info.plist cannot be read; CFBundleDisplayName wins over CFBundleName.
AppIdentity readBundle(const std::string& path) {
    AppIdentity identity;
    identity.name = std::string(withoutExtension(lastComponent(path)));
    if (!isFolder(path)) return identity;
    const std::string contents = path + "/Contents";
    // A bundle without a Contents folder keeps its Info.plist at its top.
    auto bytes = readWholeFile((isFolder(contents) ? contents : path) + "/Info.plist", infoPlistMaximumBytes);
    if (!bytes) return identity;
    auto info = readPlistDictionary(*bytes);
    if (!info) return identity;
    const bplist::Value::Dict* dict = &*info;
    if (const auto* id = stringFor(*dict, "CFBundleIdentifier")) identity.id = *id;
    if (const auto* name = stringFor(*dict, "CFBundleDisplayName"))
        identity.name = *name;
    else if (const auto* bundleName = stringFor(*dict, "CFBundleName"))
        identity.name = *bundleName;
    if (const auto* version = stringFor(*dict, "CFBundleShortVersionString")) identity.version = *version;
    return identity;
}

// For example, stem "Tool-1.2.3" gives name "Tool", version "1.2.3", the id appIdFromName derives
// from "Tool", and the given launcher.
AppIdentity fromFileName(std::string_view stem, std::string launcher) {
    AppFileName parts = splitAppFileName(stem);
    std::string id = appIdFromName(parts.name);
    return {std::move(id), std::move(parts.name), std::move(parts.version), std::move(launcher)};
}

// The executable that starts a self-contained application folder, or nothing
// when the folder holds none of the expected names.
std::optional<std::string> folderLauncher(const std::string& path, std::string_view folderName) {
    const AppFileName parts = splitAppFileName(folderName);
    // Tried in this order. For a folder "Tool-1.2" the names are AppRun, Tool-1.2, Tool and tool;
    // an empty split name is skipped.
    const std::string candidates[] = {"AppRun", std::string(folderName), parts.name, asciiLowercased(parts.name)};
    // Names are checked against the open folder with AT_SYMLINK_NOFOLLOW, so a launcher that is a
    // link is not accepted.
    const UniqueFd folder(openFolderAt(AT_FDCWD, path.c_str()));
    if (!folder) return std::nullopt;
    for (const auto& name : candidates) {
        struct stat info;
        if (!name.empty() && ::fstatat(folder.get(), name.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0 &&
            isExecutableFile(info))
            return path + "/" + name;
    }
    return std::nullopt;
}

std::optional<AppIdentity> readSelfContained(const std::string& path) {
    struct stat info;
    // lstat, so a link to an AppImage or a folder is neither kind and is refused.
    if (::lstat(path.c_str(), &info) != 0) return std::nullopt;
    const std::string_view name = lastComponent(path);
    if (S_ISREG(info.st_mode)) {
        if (!isExecutableFile(info) || name.size() <= appImageExtension.size() ||
            !endsWithIgnoringAsciiCase(name, appImageExtension))
            return std::nullopt;
        // The launcher of an AppImage is the AppImage itself.
        return fromFileName(name.substr(0, name.size() - appImageExtension.size()), path);
    }
    if (!S_ISDIR(info.st_mode)) return std::nullopt;
    auto launcher = folderLauncher(path, name);
    if (!launcher) return std::nullopt;
    return fromFileName(name, std::move(*launcher));
}

// The application the listing finds in the entry `name` of the application
// folder `folder`: none in a hidden entry, nor (mac) in one whose extension
// is not "app".
std::optional<ListedApp> appInEntry(const std::string& folder, const std::string& name, const Layout& layout) {
    if (name.starts_with('.')) return std::nullopt;
    if (layout.kind == LayoutKind::mac && extensionOf(name) != "app") return std::nullopt;
    std::string path = childPath(folder, name);
    auto identity = readAppIdentity(path, layout);
    if (!identity) return std::nullopt;
    return ListedApp{std::move(path), std::move(*identity), false};
}

}  // namespace

// Trailing slashes are trimmed first so the last component is the real name; "Tool.app/" would
// otherwise give an empty name.
std::optional<AppIdentity> readAppIdentity(const std::string& path, const Layout& layout) {
    const std::string trimmed = trimTrailingSlashes(path);
    if (layout.kind == LayoutKind::mac) return readBundle(trimmed);
    return readSelfContained(trimmed);
}

std::vector<ListedApp> listInstalledApps(const Layout& layout) {
    std::vector<ListedApp> apps;
    for (const auto& folder : layout.applicationFolders) {
        // Entries come in the order readDirectory gives.
        const DirectoryEntries listing = readDirectory(folder, noAccessDates);
        for (const auto& child : listing.children) {
            std::optional<ListedApp> app = appInEntry(folder, child.name, layout);
            if (!app) continue;
            // Replaces the false that appInEntry sets with what the listing reports.
            app->isDirectory = child.isDirectory;
            apps.push_back(std::move(*app));
        }
    }
    return apps;
}

// Only a path whose parent equals a trimmed application folder qualifies. For example,
// "/opt/apps/Tool.AppImage/" gives folder "/opt/apps" and name "Tool.AppImage", matching a layout
// folder "/opt/apps/".
std::optional<AppIdentity> listedAppAt(const std::string& path, const Layout& layout) {
    const std::string plain = trimTrailingSlashes(path);
    const size_t slash = plain.rfind('/');
    // A path with no slash, or ending in one after trimming, has no entry name.
    if (slash == std::string::npos || slash + 1 == plain.size()) return std::nullopt;
    // A child of the root keeps "/" as its folder.
    const std::string folder = slash == 0 ? "/" : plain.substr(0, slash);
    for (const std::string& applications : layout.applicationFolders) {
        if (trimTrailingSlashes(applications) != folder) continue;
        // The first folder that matches decides, even if a later one also does.
        std::optional<ListedApp> app = appInEntry(folder, plain.substr(slash + 1), layout);
        return app ? std::optional<AppIdentity>(std::move(app->identity)) : std::nullopt;
    }
    return std::nullopt;
}

}  // namespace spanwell
