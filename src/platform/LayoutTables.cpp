// The two path tables: the other platform's, kept verbatim so that its edge
// cases can be reproduced, and the Linux one the product runs on.
#include <algorithm>
#include <array>
#include <iterator>
#include <utility>
#include <initializer_list>

#include "platform/Layout.h"
#include "base/PathText.h"
#include "base/TextPieces.h"
#include "platform/UserDirs.h"

namespace spanwell {

namespace {

// Trailing slashes come off both texts so that joins such as home + "/.cache" never double a
// slash. A root of "/" is cleared, since systemPath would otherwise turn "/usr" into "//usr".
Layout baseLayout(LayoutKind kind, const std::string& home, const std::string& root) {
    Layout layout;
    layout.kind = kind;
    layout.home = trimTrailingSlashes(home);
    layout.root = trimTrailingSlashes(root);
    if (layout.root == "/") layout.root.clear();
    return layout;
}

// An XDG base-folder variable: absolute values only, else the fallback;
// normalised, so that every place derived from it is one plain path.
std::string xdgFolder(const std::string& value, const std::string& fallback) {
    // An empty value fails the '/' test and so counts as unset. The fallback is used as given, not
    // normalised.
    return value.starts_with('/') ? lexicallyNormalPath(value) : fallback;
}

// The absolute entries of a ":"-separated list of folders, each once, else
// those of `fallback`.
std::vector<std::string> folderList(const std::string& value, std::string_view fallback) {
    std::vector<std::string> dirs;
    // Example: "share:/usr/share/::/usr/share" yields only "/usr/share". The relative entry is
    // skipped and the empty one dropped, and the trailing slash is trimmed so the repeat is
    // caught.
    for (std::string_view entry : splitDroppingEmpty(value, ':')) {
        if (!entry.starts_with('/')) continue;
        std::string dir = trimTrailingSlashes(entry);
        if (std::find(dirs.begin(), dirs.end(), dir) == dirs.end()) dirs.push_back(std::move(dir));
    }
    // The fallback applies whenever no absolute entry remains, even when every entry was relative.
    // It is read with an empty fallback of its own, so the recursion stops after one level.
    return dirs.empty() && !fallback.empty() ? folderList(std::string(fallback), {}) : dirs;
}

void appendOnce(std::vector<std::string>& list, std::string path) {
    if (std::find(list.begin(), list.end(), path) == list.end()) list.push_back(std::move(path));
}

LayoutCategory category(const char* name, const char* color, std::initializer_list<std::string> paths) {
    LayoutCategory row{name, color, {}};
    // Empty paths, such as a user folder with no value, are dropped, so such a row may end up with
    // no terms at all.
    for (const auto& path : paths)
        if (!path.empty()) row.terms.push_back({path, {}});
    return row;
}

// The catalogue's rows: names, order and cost notes are the same on every
// layout; only the places differ.
constexpr std::pair<const char*, const char*> catalogueRows[] = {
    {"Xcode derived data", "Rebuilds on next compile"},
    {"iOS Simulator runtimes and devices", "Re-downloads runtimes"},
    {"Test simulator devices", "Re-created by the next test run"},
    {"Xcode archives and device support", "Re-created on next device connect"},
    {"Docker images and volumes", "Re-pulls images"},
    {"npm, yarn and pnpm caches", "Safe"},
    {"Homebrew downloads", "Safe"},
    {"Swift Package Manager cache", "Re-resolves packages"},
    {"Gradle and Maven caches", "Re-downloads dependencies"},
    {"Browser caches", "Safe"},
    {"Application caches", "Safe"},
    {"User logs", "Safe"},
    {"Quick Look thumbnails", "Safe"},
    {"Mail downloads", "Re-downloads on open"},
    {"Trash", "Permanent"},
};
constexpr size_t catalogueRowCount = std::size(catalogueRows);

// Places pair with rows by index. A list longer than catalogueRowCount does not compile, and a
// shorter one leaves the trailing rows without paths.
std::vector<CatalogueRow> catalogueWith(const std::array<std::vector<std::string>, catalogueRowCount>& places) {
    std::vector<CatalogueRow> rows;
    for (size_t i = 0; i < catalogueRowCount; ++i)
        rows.push_back({catalogueRows[i].first, places[i], catalogueRows[i].second});
    return rows;
}

}  // namespace

Layout Layout::mac(const std::string& home, const std::string& root) {
    Layout l = baseLayout(LayoutKind::mac, home, root);
    const std::string& h = l.home;
    // sys reads l.root through the reference, so it is only correct once baseLayout has set root.
    auto sys = [&l](const char* path) { return l.systemPath(path); };
    auto tilde = [&h](std::initializer_list<const char*> paths) {
        std::vector<std::string> out;
        for (const char* p : paths) out.push_back(expandTilde(p, h));
        return out;
    };

    // The home folder comes first; existingScanRoots later drops any root that lies inside
    // another.
    l.scanRoots = {h, sys("/Applications"), sys("/Library"), sys("/private/var"), sys("/opt"), sys("/usr/local")};

    // Example: System Data's "~/Library" term receives "~/Library/Developer" as a minus folder,
    // because the Developer row names it first. The home folder is passed as unclaimed so that a
    // system folder holding it does not count its bytes.
    l.categories = withoutOverlaps(
        {
            category("Developer", "orange", {h + "/Library/Developer"}),
            category("System Data", "indigo",
                     {h + "/Library", sys("/Library"), sys("/private/var"), sys("/opt"), sys("/usr/local")}),
            category("Applications", "purple", {sys("/Applications")}),
            category("Documents", "blue", {h + "/Documents"}),
            category("Photos", "teal", {h + "/Pictures"}),
            category("Downloads", "pink", {h + "/Downloads"}),
            category("Music", "yellow", {h + "/Music"}),
            category("Movies", "green", {h + "/Movies"}),
            category("Desktop", "gray", {h + "/Desktop"}),
            category("Trash", "red", {h + "/.Trash"}),
        },
        {h});

    // One list per catalogueRows entry, in that order; tilde expands each "~" against the trimmed
    // home.
    l.catalogue = catalogueWith({
        tilde({"~/Library/Developer/Xcode/DerivedData"}),
        tilde({"~/Library/Developer/CoreSimulator/Devices", "~/Library/Developer/CoreSimulator/Caches"}),
        tilde({"~/Library/Developer/XCTestDevices"}),
        tilde({"~/Library/Developer/Xcode/iOS DeviceSupport", "~/Library/Developer/Xcode/watchOS DeviceSupport"}),
        tilde({"~/Library/Containers/com.docker.docker/Data/vms", "~/.docker"}),
        tilde({"~/.npm/_cacache", "~/Library/Caches/Yarn", "~/Library/pnpm/store"}),
        tilde({"~/Library/Caches/Homebrew"}),
        tilde({"~/Library/Caches/org.swift.swiftpm"}),
        tilde({"~/.gradle/caches", "~/.m2/repository"}),
        tilde({"~/Library/Caches/Google/Chrome", "~/Library/Caches/com.apple.Safari", "~/Library/Caches/Firefox"}),
        tilde({"~/Library/Caches"}),
        tilde({"~/Library/Logs"}),
        tilde({"~/Library/Caches/com.apple.QuickLook.thumbnailcache"}),
        tilde({"~/Library/Containers/com.apple.mail/Data/Library/Mail Downloads"}),
        tilde({"~/.Trash"}),
    });

    l.trashFolder = h + "/.Trash";
    l.dataHome = h + "/Library/Application Support";
    l.configHome = h + "/Library/Preferences";
    l.applicationFolders = {sys("/Applications"), h + "/Applications"};
    const std::string lib = h + "/Library/";
    // Each place ends with the id itself, except saved state: id "app.id" gives "Saved Application
    // State/app.id.savedState".
    l.appSupportPaths = {
        {lib + "Containers/", ""},
        {lib + "Group Containers/", ""},
        {lib + "Caches/", ""},
        {lib + "Application Support/", ""},
        {lib + "Saved Application State/", ".savedState"},
    };
    // The preferences file is looked at right after the Containers folder.
    l.appLeftoverPaths = {
        {lib + "Containers/", ""},  {lib + "Preferences/", ".plist"},
        {lib + "Group Containers/", ""}, {lib + "Caches/", ""},
        {lib + "Application Support/", ""}, {lib + "Preferences/", ""},
        {lib + "Logs/", ""},
    };
    l.loginItemFolders = {
        {h + "/Library/LaunchAgents", true},
        {sys("/Library/LaunchAgents"), false},
        {sys("/Library/LaunchDaemons"), false},
    };
    l.duplicateSearchFolders = {h + "/Documents", h + "/Downloads", h + "/Desktop",
                                h + "/Movies",    h + "/Pictures",  h + "/Music"};
    l.bootVolume = sys("/System/Volumes/Data");
    // The fourth slot, smartctl, is empty because the mac layout has no such tool.
    l.tools = {sys("/bin/launchctl"), sys("/usr/sbin/system_profiler"), sys("/usr/bin/tmutil"), ""};
    return l;
}

Layout Layout::linux(const std::string& home, const std::string& root, const XdgEnvironment& xdg) {
    Layout l = baseLayout(LayoutKind::linux, home, root);
    const std::string& h = l.home;
    auto sys = [&l](const char* path) { return l.systemPath(path); };
    // Each XDG base folder is the variable's absolute value or the home-based default, and every
    // place below derives from these three.
    const std::string config = xdgFolder(xdg.configHome, h + "/.config");
    const std::string data = xdgFolder(xdg.dataHome, h + "/.local/share");
    const std::string cache = xdgFolder(xdg.cacheHome, h + "/.cache");
    // readUserDirs reads the user folders from the chosen config folder, so config must be
    // resolved first.
    const UserDirs user = readUserDirs(config, h);

    l.scanRoots = {h, sys("/usr"), sys("/opt"), sys("/var"), sys("/srv")};

    // This is set before the categories because the Trash row reads l.trashFolder.
    l.trashFolder = data + "/Trash";
    l.dataHome = data;
    l.configHome = config;
    // With the default XDG values, "~/.cache" and cache are the same text, so the second is
    // dropped as already named. The flatpak folder under data and the Trash folder are cut out of
    // System Data's "~/.local" term. Likewise "/var/lib/flatpak" and the snaps folder are cut out
    // of "/var".
    l.categories = withoutOverlaps(
        {
            category("Developer", "orange",
                     {h + "/.cargo", h + "/.rustup", h + "/.gradle", h + "/.m2", h + "/.npm", h + "/.android",
                      h + "/Android", h + "/go", h + "/.nvm", h + "/.pyenv", h + "/.conda", h + "/.nuget",
                      h + "/.dotnet", h + "/.sdkman"}),
            category("System Data", "indigo",
                     {h + "/.cache", h + "/.config", h + "/.local", cache, config, data, sys("/var"), sys("/srv")}),
            category("Applications", "purple",
                     {sys("/usr"), sys("/opt"), h + "/Applications", data + "/flatpak", sys("/var/lib/flatpak"),
                      sys("/var/lib/snapd/snaps")}),
            category("Documents", "blue", {user.documents}),
            category("Photos", "teal", {user.pictures}),
            category("Downloads", "pink", {user.download}),
            category("Music", "yellow", {user.music}),
            category("Movies", "green", {user.videos}),
            category("Desktop", "gray", {user.desktop}),
            category("Trash", "red", {l.trashFolder}),
        },
        {h});

    // A row with no place here (the developer tools, logs and mail rows of the
    // other platform) stays empty and so never yields an item.
    l.catalogue = catalogueWith({
        std::vector<std::string>{},  // Xcode derived data
        {},                          // simulator runtimes and devices
        {},                          // test simulator devices
        {},                          // Xcode archives and device support
        // Docker: only the disk images; ~/.docker itself holds credentials and CLI plugins.
        {h + "/.docker/desktop/vms", data + "/docker"},
        {h + "/.npm/_cacache", cache + "/yarn", data + "/pnpm/store"},
        {cache + "/Homebrew"},
        {cache + "/org.swift.swiftpm"},
        {h + "/.gradle/caches", h + "/.m2/repository"},
        {cache + "/google-chrome", cache + "/chromium", cache + "/mozilla/firefox"},
        {cache},  // application caches
        {},       // user logs
        {cache + "/thumbnails"},
        {},  // mail downloads
        {l.trashFolder},
    });

    l.applicationFolders = {h + "/Applications"};
    l.appSupportPaths = {{config + "/", ""}, {cache + "/", ""}, {data + "/", ""}};
    // Leftovers are looked for in the same three places, in the same order, as support bytes.
    l.appLeftoverPaths = l.appSupportPaths;
    // The user's autostart folder comes first and is the only user-scoped one.
    l.loginItemFolders = {{config + "/autostart", true}};
    for (const auto& dir : folderList(xdg.configDirs, "/etc/xdg")) {
        std::string base = l.systemPath(dir);
        // With no root, systemPath leaves "/" as it is, and clearing it gives "/autostart" rather
        // than "//autostart". With root "/r", the entry "/" becomes "/r/autostart".
        if (base == "/") base.clear();
        l.loginItemFolders.push_back({base + "/autostart", false});
    }
    // Folders of the home stay as they are; the others are system folders.
    for (const auto& dir : folderList(xdg.path, "/usr/local/bin:/usr/bin:/bin"))
        appendOnce(l.executableFolders, isWithin(dir, h) ? dir : l.systemPath(dir));
    l.desktopEntryFolders = {data + "/applications"};
    for (const auto& dir : folderList(xdg.dataDirs, "/usr/local/share:/usr/share"))
        appendOnce(l.desktopEntryFolders, childPath(l.systemPath(dir), "applications"));
    // The order matches the mac list: documents, downloads, desktop, videos, pictures, music.
    // Unset folders are skipped, and two user folders set to one path are searched once.
    for (const std::string* dir : {&user.documents, &user.download, &user.desktop, &user.videos, &user.pictures,
                                   &user.music})
        if (!dir->empty() && std::find(l.duplicateSearchFolders.begin(), l.duplicateSearchFolders.end(), *dir) ==
                                 l.duplicateSearchFolders.end())
            l.duplicateSearchFolders.push_back(*dir);
    // With no root this is "/", which systemPath leaves unchanged; with root "/r" it is "/r".
    l.bootVolume = sys("/");
    // Only smartctl is set; the three mac tools stay empty.
    l.tools = {"", "", "", sys("/usr/sbin/smartctl")};
    return l;
}

}  // namespace spanwell
