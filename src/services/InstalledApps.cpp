#include "services/InstalledApps.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>

#include "base/SaturatingMath.h"
#include "base/PathText.h"
#include "platform/MountTable.h"
#include "platform/Paths.h"
#include "scan/Catalogue.h"
#include "services/AppIdentity.h"
#include "services/AppLaunchers.h"
#include "services/AppPlaceOwnership.h"
#include "services/AutostartEntries.h"
#include "services/LoginItems.h"

namespace spanwell {

namespace {

bool exists(const std::string& path) {
    struct stat info;
    return ::lstat(path.c_str(), &info) == 0;
}

int64_t allocatedBytesOfFile(const std::string& path) {
    struct stat info;
    if (::lstat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) return 0;
    return 512 * static_cast<int64_t>(info.st_blocks);
}

// A single-file application (an AppImage) is its own allocation; a bundle
// that is no folder measures 0 like any other file.
int64_t appBytes(const ListedApp& app, const SizeIndex& sizeIndex, const Layout& layout) {
    if (auto indexed = sizeIndex.find(app.path); indexed != sizeIndex.end()) return indexed->second;
    if (app.isDirectory || layout.kind == LayoutKind::mac) return measureDirectory(app.path);
    return allocatedBytesOfFile(app.path);
}

int64_t labelAgents(const std::string& id, const std::vector<AgentSource>& agents) {
    const std::string prefix = vendorPrefix(id);
    if (prefix.empty()) return 0;  // an empty prefix would claim every login item
    return std::count_if(agents.begin(), agents.end(),
                         [&prefix](const AgentSource& a) { return a.label.starts_with(prefix); });
}

int64_t commandAgents(const ListedApp& app, const std::vector<AgentSource>& agents) {
    auto names = [&app](const std::string& argument) { return argumentNamesApp(argument, app.path, app.isDirectory); };
    return std::count_if(agents.begin(), agents.end(), [&names](const AgentSource& a) {
        return std::any_of(a.command.begin(), a.command.end(), names);
    });
}

// Whether the system records reads of the file at `path` in its access time.
// The mount is found by the real folder of the file, so a link on the way
// (an application folder kept on another disk) leads to the right one; a
// file no mount of the table holds counts as recorded.
bool recordsUse(const std::vector<MountEntry>& mounts, const std::string& path, const Layout& layout) {
    const std::string folder = parentFolder(path);
    const std::string real = childPath(resolvedPath(folder).value_or(folder), FileURL(path).lastPathComponent());
    auto mount = mountHolding(mounts, real, layout.root);
    return !mount || mounts[*mount].recordsAccessTimes();
}

std::vector<std::string> entryPaths(const std::vector<UserLauncher>& launchers) {
    std::vector<std::string> paths;
    for (const UserLauncher& launcher : launchers) paths.push_back(launcher.path);
    return paths;
}

}  // namespace

bool argumentNamesApp(const std::string& argument, const std::string& appPath, bool isDirectory) {
    return argument == appPath || (isDirectory && isStrictlyWithin(argument, appPath));
}

std::string vendorPrefix(const std::string& id) {
    std::string prefix;
    int parts = 0;
    size_t start = 0;
    while (start <= id.size() && parts < 2) {
        size_t dot = id.find('.', start);
        size_t end = dot == std::string::npos ? id.size() : dot;
        if (end > start) {
            if (parts++ > 0) prefix += '.';
            prefix.append(id, start, end - start);
        }
        if (dot == std::string::npos) break;
        start = dot + 1;
    }
    return prefix;
}

std::optional<Date> lastOpenedDate(const std::string& path, bool modificationFallback) {
    struct statx info;
    if (::statx(AT_FDCWD, path.c_str(), AT_SYMLINK_NOFOLLOW, STATX_ATIME | STATX_MTIME, &info) != 0)
        return std::nullopt;
    auto date = [](const struct statx_timestamp& t) {
        return Date::fromUnix(static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) / 1e9);
    };
    if (info.stx_mask & STATX_ATIME) return date(info.stx_atime);
    if (modificationFallback && (info.stx_mask & STATX_MTIME)) return date(info.stx_mtime);
    return std::nullopt;
}

int64_t supportBytes(const std::string& id, const SizeIndex& sizeIndex, const Layout& layout) {
    int64_t total = 0;
    for (const auto& place : layout.appSupportPaths) {
        auto path = layout.appPlace(place, id);
        if (!path) continue;
        // measureDirectory gives 0 for a place that is missing or no folder.
        auto indexed = sizeIndex.find(*path);
        total = saturatingAdd(total, indexed != sizeIndex.end() ? indexed->second : measureDirectory(*path));
    }
    return total;
}

std::vector<InstalledApp> scanInstalledApps(const SizeIndex& sizeIndex, const Layout& layout,
                                            const std::vector<AgentSource>& agents) {
    const bool mac = layout.kind == LayoutKind::mac;
    const std::vector<ListedApp> listing = listInstalledApps(layout);
    const std::vector<UserLauncher> launchers = readUserLaunchers(layout);
    const std::vector<MountEntry> mounts = readMountTable(layout.root);
    std::vector<InstalledApp> apps;
    for (const ListedApp& listed : listing) {
        const AppIdentity& identity = listed.identity;
        // Read before measuring: listing a bundle to measure it would stamp
        // its access time.
        const std::string& usedFile = mac ? listed.path : identity.launcher;
        const bool useRecorded = recordsUse(mounts, usedFile, layout);
        std::optional<Date> lastOpened;
        if (useRecorded) lastOpened = lastOpenedDate(usedFile, mac);
        const int64_t bytes = appBytes(listed, sizeIndex, layout);
        if (bytes <= 0) continue;
        InstalledApp app;
        app.url = FileURL(listed.path);
        app.name = identity.name;
        app.bytes = bytes;
        const std::vector<UserLauncher> own = launchersOf(listed.path, launchers);
        const std::string ownerId = soleOwnerId(listed.path, identity, listing, layout, entryPaths(own));
        app.supportBytes = supportBytes(ownerId, sizeIndex, layout);
        for (const UserLauncher& launcher : own) app.supportBytes = saturatingAdd(app.supportBytes, launcher.bytes);
        app.lastOpened = lastOpened;
        app.lastOpenedUnknown = !useRecorded;
        app.backgroundAgents = mac ? labelAgents(identity.id, agents) : commandAgents(listed, agents);
        app.version = identity.version;
        // Which file or folder it is, for a removal that comes later.
        struct stat status;
        if (::lstat(listed.path.c_str(), &status) == 0) {
            app.device = static_cast<uint64_t>(status.st_dev);
            app.inode = static_cast<uint64_t>(status.st_ino);
            app.isFolder = S_ISDIR(status.st_mode);
        }
        apps.push_back(std::move(app));
    }
    std::stable_sort(apps.begin(), apps.end(),
                     [](const InstalledApp& a, const InstalledApp& b) { return a.totalBytes() > b.totalBytes(); });
    return apps;
}

std::vector<AgentSource> readAgentSources(const Layout& layout) {
    std::vector<AgentSource> sources;
    if (layout.kind == LayoutKind::mac) {
        for (auto& item : scanLoginItems(layout)) sources.push_back({std::move(item.label), {}});
    } else {
        // Whether an entry starts in this desktop does not matter here, so no
        // desktop names are judged.
        for (auto& entry : readAutostartEntries(layout, {}))
            sources.push_back({std::move(entry.id), std::move(entry.execArguments)});
    }
    return sources;
}

std::vector<InstalledApp> scanInstalledApps(const SizeIndex& sizeIndex, const Layout& layout) {
    return scanInstalledApps(sizeIndex, layout, readAgentSources(layout));
}

namespace {

// The application `app` of `identity`, then its places (see leftoverURLs).
std::vector<FileURL> appAndPlaces(const FileURL& app, const AppIdentity& identity, const Layout& layout) {
    std::vector<FileURL> urls{app};
    const std::vector<std::string> own = entryPaths(launchersOf(app.path, readUserLaunchers(layout)));
    const std::string id = soleOwnerId(app.path, identity, listInstalledApps(layout), layout, own);
    std::vector<std::string> places;
    for (const auto& place : layout.appLeftoverPaths)
        if (auto path = layout.appPlace(place, id); path && exists(*path)) places.push_back(std::move(*path));
    // The user's menu entries that start only this application would be
    // left dead: they go with it, whatever its id.
    places.insert(places.end(), own.begin(), own.end());
    for (std::string& path : places) {
        FileURL url(std::move(path));
        if (std::find(urls.begin(), urls.end(), url) == urls.end()) urls.push_back(std::move(url));
    }
    return urls;
}

}  // namespace

std::vector<FileURL> leftoverURLs(const FileURL& app, const Layout& layout) {
    auto identity = readAppIdentity(app.path, layout);
    if (!identity) return {app};
    return appAndPlaces(app, *identity, layout);
}

std::optional<std::vector<FileURL>> listedAppPlaces(const std::string& app, const Layout& layout) {
    auto identity = listedAppAt(app, layout);
    if (!identity) return std::nullopt;
    return appAndPlaces(FileURL(app), *identity, layout);
}

}  // namespace spanwell
