/*
 * Tests Layout, which holds the folders and tool paths the program reads for one platform: scan
 * roots, size categories whose terms subtract inner folders, a catalogue of clearable places,
 * app-id path patterns, login item folders and duplicate search folders. Layout::mac and
 * Layout::linux build it from a home folder and a root prefix; the Linux form also reads XDG
 * settings and a user-dirs.dirs file. Layout::fromEnvironment picks the kind and the settings from
 * environment variables. Fixtures are written under a TemporaryFolder, so user-dirs files and
 * existence checks stay inside it. The tests pin the exact tables, and check that the root prefix
 * reaches only system paths, that no byte is counted in two categories, and that scan roots and
 * duplicate folders never nest.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "platform/Layout.h"
#include "base/PathText.h"
#include "support/FileFixtures.h"
#include "support/TemporaryFolder.h"
#include "support/TableRowName.h"

using namespace spanwell;
namespace fs = std::filesystem;
using spanwell::testing::makeFolder;
using spanwell::testing::ScopedEnvironmentVariable;
using spanwell::testing::TemporaryFolder;
using spanwell::testing::writeFixtureFile;

namespace {

// "~" in expected tables stands for the home folder.
std::vector<std::string> expand(const std::string& home, std::initializer_list<const char*> paths) {
    // Only a leading tilde is replaced, so "~/Music" becomes home + "/Music" and an absolute path
    // passes through as it is.
    std::vector<std::string> out;
    for (const char* p : paths) out.push_back(p[0] == '~' ? home + (p + 1) : std::string(p));
    return out;
}

// Every path a layout holds, in a fixed order, so two layouts can be compared
// path by path.
std::vector<std::string> allPaths(const Layout& l) {
    // Starts from the scan roots and appends each field in one fixed order;
    // RootPrefixesSystemPathsOnly compares two layouts index by index, so that order must not
    // depend on the root.
    std::vector<std::string> out(l.scanRoots);
    for (const auto& c : l.categories)
        for (const auto& t : c.terms) {
            out.push_back(t.path);
            out.insert(out.end(), t.minus.begin(), t.minus.end());
        }
    for (const auto& row : l.catalogue) out.insert(out.end(), row.paths.begin(), row.paths.end());
    out.push_back(l.trashFolder);
    out.insert(out.end(), l.applicationFolders.begin(), l.applicationFolders.end());
    // Patterns are flattened to prefix plus suffix with no id between them, so the root prefix can
    // be checked on them without a concrete app id.
    for (const auto& p : l.appSupportPaths) out.push_back(p.prefix + p.suffix);
    for (const auto& p : l.appLeftoverPaths) out.push_back(p.prefix + p.suffix);
    for (const auto& f : l.loginItemFolders) out.push_back(f.path);
    out.insert(out.end(), l.duplicateSearchFolders.begin(), l.duplicateSearchFolders.end());
    out.push_back(l.bootVolume);
    // Unset tools are empty strings and are skipped; the layouts compared are always of the same
    // kind, so both lists skip the same tools.
    for (const auto* tool : {&l.tools.launchctl, &l.tools.systemProfiler, &l.tools.tmutil, &l.tools.smartctl})
        if (!tool->empty()) out.push_back(*tool);
    return out;
}

}  // namespace

TEST(MacLayout, TablesAreTheOriginalPlatformPaths) {
    const std::string h = "/tmp/t/Users/u";
    const std::string r = "/tmp/t/root";
    // Both arguments end in '/', yet home and root below equal the paths without it, so a trailing
    // slash is dropped.
    const Layout l = Layout::mac(h + "/", r + "/");

    EXPECT_EQ(l.kind, LayoutKind::mac);
    EXPECT_EQ(l.home, h);
    EXPECT_EQ(l.root, r);
    // Home comes first, then the system folders, each under the root.
    EXPECT_EQ(l.scanRoots, (std::vector<std::string>{h, r + "/Applications", r + "/Library", r + "/private/var",
                                                     r + "/opt", r + "/usr/local"}));

    // Each category is a name, a colour and its terms; a term is a folder plus inner folders whose
    // bytes it must not count. The home Library term subtracts its Developer folder, so those
    // bytes count under Developer only.
    const std::vector<LayoutCategory> categories = {
        {"Developer", "orange", {{h + "/Library/Developer", {}}}},
        {"System Data",
         "indigo",
         {{h + "/Library", {h + "/Library/Developer"}},
          {r + "/Library", {}},
          {r + "/private/var", {}},
          {r + "/opt", {}},
          {r + "/usr/local", {}}}},
        {"Applications", "purple", {{r + "/Applications", {}}}},
        {"Documents", "blue", {{h + "/Documents", {}}}},
        {"Photos", "teal", {{h + "/Pictures", {}}}},
        {"Downloads", "pink", {{h + "/Downloads", {}}}},
        {"Music", "yellow", {{h + "/Music", {}}}},
        {"Movies", "green", {{h + "/Movies", {}}}},
        {"Desktop", "gray", {{h + "/Desktop", {}}}},
        {"Trash", "red", {{h + "/.Trash", {}}}},
    };
    EXPECT_EQ(l.categories, categories);

    // The fourteen fixed size-index paths are exactly what the categories read.
    const auto fixed = expand(h, {"~/Library", "~/Library/Developer", "~/Documents", "~/Pictures", "~/Downloads",
                                  "~/Music", "~/Movies", "~/Desktop", "~/.Trash"});
    std::set<std::string> expectedFixed(fixed.begin(), fixed.end());
    for (const char* p : {"/Applications", "/Library", "/private/var", "/opt", "/usr/local"})
        expectedFixed.insert(r + p);
    const auto categoryPaths = l.categoryPaths();
    EXPECT_EQ(std::set<std::string>(categoryPaths.begin(), categoryPaths.end()), expectedFixed);
    // The set equality and the count of fourteen together show that no category path appears
    // twice: nine under home and five under the root.
    EXPECT_EQ(categoryPaths.size(), 14u);

    const std::vector<CatalogueRow> catalogue = {
        {"Xcode derived data", expand(h, {"~/Library/Developer/Xcode/DerivedData"}), "Rebuilds on next compile"},
        {"iOS Simulator runtimes and devices",
         expand(h, {"~/Library/Developer/CoreSimulator/Devices", "~/Library/Developer/CoreSimulator/Caches"}),
         "Re-downloads runtimes"},
        {"Test simulator devices", expand(h, {"~/Library/Developer/XCTestDevices"}),
         "Re-created by the next test run"},
        {"Xcode archives and device support",
         expand(h, {"~/Library/Developer/Xcode/iOS DeviceSupport", "~/Library/Developer/Xcode/watchOS DeviceSupport"}),
         "Re-created on next device connect"},
        {"Docker images and volumes", expand(h, {"~/Library/Containers/com.docker.docker/Data/vms", "~/.docker"}),
         "Re-pulls images"},
        {"npm, yarn and pnpm caches", expand(h, {"~/.npm/_cacache", "~/Library/Caches/Yarn", "~/Library/pnpm/store"}),
         "Safe"},
        {"Homebrew downloads", expand(h, {"~/Library/Caches/Homebrew"}), "Safe"},
        {"Swift Package Manager cache", expand(h, {"~/Library/Caches/org.swift.swiftpm"}), "Re-resolves packages"},
        {"Gradle and Maven caches", expand(h, {"~/.gradle/caches", "~/.m2/repository"}), "Re-downloads dependencies"},
        {"Browser caches",
         expand(h, {"~/Library/Caches/Google/Chrome", "~/Library/Caches/com.apple.Safari", "~/Library/Caches/Firefox"}),
         "Safe"},
        {"Application caches", expand(h, {"~/Library/Caches"}), "Safe"},
        {"User logs", expand(h, {"~/Library/Logs"}), "Safe"},
        {"Quick Look thumbnails", expand(h, {"~/Library/Caches/com.apple.QuickLook.thumbnailcache"}), "Safe"},
        {"Mail downloads", expand(h, {"~/Library/Containers/com.apple.mail/Data/Library/Mail Downloads"}),
         "Re-downloads on open"},
        {"Trash", expand(h, {"~/.Trash"}), "Permanent"},
    };
    EXPECT_EQ(l.catalogue, catalogue);
    // The fifteen catalogue rows hold twenty-three paths between them.
    EXPECT_EQ(l.cataloguePaths().size(), 23u);

    EXPECT_EQ(l.trashFolder, h + "/.Trash");
    EXPECT_EQ(l.applicationFolders, (std::vector<std::string>{r + "/Applications", h + "/Applications"}));

    // Fills every pattern with one sample id; value() also asserts that the id was accepted.
    auto forId = [](const std::vector<AppIdPath>& patterns) {
        std::vector<std::string> out;
        for (const auto& p : patterns) out.push_back(p.forId("com.example.Editor").value());
        return out;
    };
    EXPECT_EQ(forId(l.appSupportPaths),
              expand(h, {"~/Library/Containers/com.example.Editor", "~/Library/Group Containers/com.example.Editor",
                         "~/Library/Caches/com.example.Editor", "~/Library/Application Support/com.example.Editor",
                         "~/Library/Saved Application State/com.example.Editor.savedState"}));
    EXPECT_EQ(forId(l.appLeftoverPaths),
              expand(h, {"~/Library/Containers/com.example.Editor", "~/Library/Preferences/com.example.Editor.plist",
                         "~/Library/Group Containers/com.example.Editor", "~/Library/Caches/com.example.Editor",
                         "~/Library/Application Support/com.example.Editor",
                         "~/Library/Preferences/com.example.Editor", "~/Library/Logs/com.example.Editor"}));

    // The flag is true only for the folder under home.
    EXPECT_EQ(l.loginItemFolders, (std::vector<LoginItemFolder>{{h + "/Library/LaunchAgents", true},
                                                                {r + "/Library/LaunchAgents", false},
                                                                {r + "/Library/LaunchDaemons", false}}));
    EXPECT_EQ(l.duplicateSearchFolders,
              expand(h, {"~/Documents", "~/Downloads", "~/Desktop", "~/Movies", "~/Pictures", "~/Music"}));
    EXPECT_EQ(l.bootVolume, r + "/System/Volumes/Data");
    // smartctl is unset here, and the mac layout has neither executable nor desktop entry folders.
    EXPECT_EQ(l.tools, (LayoutTools{r + "/bin/launchctl", r + "/usr/sbin/system_profiler", r + "/usr/bin/tmutil", ""}));
    EXPECT_TRUE(l.executableFolders.empty());
    EXPECT_TRUE(l.desktopEntryFolders.empty());
}

TEST(LinuxLayout, DefaultTables) {
    TemporaryFolder t;
    const std::string h = t.path() + "/home/u";  // no config folder: every XDG default applies
    // An empty root leaves every system path absolute as written.
    const Layout l = Layout::linux(h, "");

    EXPECT_EQ(l.kind, LayoutKind::linux);
    EXPECT_EQ(l.root, "");
    EXPECT_EQ(l.scanRoots, (std::vector<std::string>{h, "/usr", "/opt", "/var", "/srv"}));

    // Inner folders under ~/.local and /var are subtracted from System Data and come back as their
    // own terms in Applications and Trash, so each byte lands in one row.
    const std::vector<LayoutCategory> categories = {
        {"Developer",
         "orange",
         {{h + "/.cargo", {}},
          {h + "/.rustup", {}},
          {h + "/.gradle", {}},
          {h + "/.m2", {}},
          {h + "/.npm", {}},
          {h + "/.android", {}},
          {h + "/Android", {}},
          {h + "/go", {}},
          {h + "/.nvm", {}},
          {h + "/.pyenv", {}},
          {h + "/.conda", {}},
          {h + "/.nuget", {}},
          {h + "/.dotnet", {}},
          {h + "/.sdkman", {}}}},
        {"System Data",
         "indigo",
         {{h + "/.cache", {}},
          {h + "/.config", {}},
          {h + "/.local", {h + "/.local/share/flatpak", h + "/.local/share/Trash"}},
          {"/var", {"/var/lib/flatpak", "/var/lib/snapd/snaps"}},
          {"/srv", {}}}},
        {"Applications",
         "purple",
         {{"/usr", {}},
          {"/opt", {}},
          {h + "/Applications", {}},
          {h + "/.local/share/flatpak", {}},
          {"/var/lib/flatpak", {}},
          {"/var/lib/snapd/snaps", {}}}},
        {"Documents", "blue", {{h + "/Documents", {}}}},
        {"Photos", "teal", {{h + "/Pictures", {}}}},
        {"Downloads", "pink", {{h + "/Downloads", {}}}},
        {"Music", "yellow", {{h + "/Music", {}}}},
        {"Movies", "green", {{h + "/Videos", {}}}},
        {"Desktop", "gray", {{h + "/Desktop", {}}}},
        {"Trash", "red", {{h + "/.local/share/Trash", {}}}},
    };
    EXPECT_EQ(l.categories, categories);

    // The mac layout is built only to compare catalogue rows, which both kinds share.
    const Layout mac = Layout::mac(h, "");
    ASSERT_EQ(l.catalogue.size(), mac.catalogue.size());
    const std::map<std::string, std::vector<std::string>> places = {
        {"Docker images and volumes", expand(h, {"~/.docker/desktop/vms", "~/.local/share/docker"})},
        {"npm, yarn and pnpm caches", expand(h, {"~/.npm/_cacache", "~/.cache/yarn", "~/.local/share/pnpm/store"})},
        {"Homebrew downloads", expand(h, {"~/.cache/Homebrew"})},
        {"Swift Package Manager cache", expand(h, {"~/.cache/org.swift.swiftpm"})},
        {"Gradle and Maven caches", expand(h, {"~/.gradle/caches", "~/.m2/repository"})},
        {"Browser caches", expand(h, {"~/.cache/google-chrome", "~/.cache/chromium", "~/.cache/mozilla/firefox"})},
        {"Application caches", expand(h, {"~/.cache"})},
        {"Quick Look thumbnails", expand(h, {"~/.cache/thumbnails"})},
        {"Trash", expand(h, {"~/.local/share/Trash"})},
    };
    for (size_t i = 0; i < l.catalogue.size(); ++i) {
        // Same rows, names, order and cost notes; only the places differ.
        const CatalogueRow& row = l.catalogue[i];
        EXPECT_EQ(row.name, mac.catalogue[i].name);
        EXPECT_EQ(row.cost, mac.catalogue[i].cost);
        auto place = places.find(row.name);
        // A row with no Linux place keeps its position with an empty path list instead of being
        // dropped.
        EXPECT_EQ(row.paths, place == places.end() ? std::vector<std::string>{} : place->second) << row.name;
    }

    EXPECT_EQ(l.trashFolder, h + "/.local/share/Trash");
    EXPECT_EQ(l.applicationFolders, std::vector<std::string>{h + "/Applications"});
    std::vector<std::string> support;
    for (const auto& p : l.appSupportPaths) support.push_back(p.forId("org.example.Tool").value());
    EXPECT_EQ(support, expand(h, {"~/.config/org.example.Tool", "~/.cache/org.example.Tool",
                                  "~/.local/share/org.example.Tool"}));
    // On Linux the leftover patterns are the same as the support ones.
    EXPECT_EQ(l.appLeftoverPaths, l.appSupportPaths);
    EXPECT_EQ(l.loginItemFolders,
              (std::vector<LoginItemFolder>{{h + "/.config/autostart", true}, {"/etc/xdg/autostart", false}}));
    EXPECT_EQ(l.duplicateSearchFolders,
              expand(h, {"~/Documents", "~/Downloads", "~/Desktop", "~/Videos", "~/Pictures", "~/Music"}));
    EXPECT_EQ(l.bootVolume, "/");
    EXPECT_EQ(l.tools, (LayoutTools{"", "", "", "/usr/sbin/smartctl"}));
    EXPECT_EQ(l.executableFolders, (std::vector<std::string>{"/usr/local/bin", "/usr/bin", "/bin"}));
    // The data home's applications folder comes first, then the two system ones.
    EXPECT_EQ(l.desktopEntryFolders, (std::vector<std::string>{h + "/.local/share/applications",
                                                               "/usr/local/share/applications",
                                                               "/usr/share/applications"}));
}

// Linux settings here pass a config home with a trailing slash, a data home, a cache home, config
// dirs, data dirs and a command path. The lists mix relative, empty, repeated and slash-ended
// entries, and user-dirs.dirs moves Documents and points Desktop at home itself.
TEST(LinuxLayout, XdgVariablesMoveTheUserPlaces) {
    TemporaryFolder t;
    const std::string h = t.path() + "/home/u";
    const std::string conf = t.path() + "/conf", data = t.path() + "/data", cache = t.path() + "/cache";
    writeFixtureFile(conf + "/user-dirs.dirs",
              "# written by hand\nXDG_DOCUMENTS_DIR=\"$HOME/Papers\"\nXDG_DESKTOP_DIR=\"$HOME\"\n");
    const Layout l = Layout::linux(h, "/r", {conf + "/", data, cache, "/etc/a:relative::/etc/b/:/etc/a", "/opt/share/:rel:/",
                                             h + "/bin:/usr/bin:relative:/usr/bin/"});

    // The trash follows the data home, and so does the catalogue's last row.
    EXPECT_EQ(l.trashFolder, data + "/Trash");
    EXPECT_EQ(l.catalogue.back().paths, std::vector<std::string>{data + "/Trash"});
    // Row 10 is the caches row and row 12 the thumbnails row in the shared row order; both follow
    // the cache home.
    EXPECT_EQ(l.catalogue[10].paths, std::vector<std::string>{cache});
    EXPECT_EQ(l.catalogue[12].paths, std::vector<std::string>{cache + "/thumbnails"});
    // Commands of the home are its own; other folders lie below the root prefix.
    EXPECT_EQ(l.executableFolders, (std::vector<std::string>{h + "/bin", "/r/usr/bin"}));
    // Each absolute data dir gets "applications" appended under /r; "rel" is skipped, and "/"
    // gives "/r/applications" with no doubled slash.
    EXPECT_EQ(l.desktopEntryFolders,
              (std::vector<std::string>{data + "/applications", "/r/opt/share/applications", "/r/applications"}));
    // The config home's autostart comes first, then the config dirs in order. Relative and empty
    // entries are skipped, "/etc/b/" loses its slash, and the second "/etc/a" is not repeated.
    EXPECT_EQ(l.loginItemFolders, (std::vector<LoginItemFolder>{{conf + "/autostart", true},
                                                                {"/r/etc/a/autostart", false},
                                                                {"/r/etc/b/autostart", false}}));
    // Leftover patterns follow the order config, cache, data, each under its moved folder.
    std::vector<std::string> leftovers;
    for (const auto& p : l.appLeftoverPaths) leftovers.push_back(p.forId("x").value());
    EXPECT_EQ(leftovers, (std::vector<std::string>{conf + "/x", cache + "/x", data + "/x"}));

    // The moved folders count as System Data next to the usual ones.
    std::vector<std::string> systemData;
    for (const auto& term : l.categories[1].terms) systemData.push_back(term.path);
    // The moved folders are added after the three default home folders and before the system ones,
    // even though they lie outside home.
    EXPECT_EQ(systemData, (std::vector<std::string>{h + "/.cache", h + "/.config", h + "/.local", cache, conf,
                                                    data, "/r/var", "/r/srv"}));
    // Row 3 is Documents, now read from user-dirs.dirs with $HOME replaced by the home folder.
    EXPECT_EQ(l.categories[3].terms, (std::vector<CategoryTerm>{{h + "/Papers", {}}}));
    EXPECT_TRUE(l.categories[8].terms.empty()) << "a desktop pointed at home is switched off";
    // Desktop is left out of the duplicate search too, and Papers takes the Documents place.
    EXPECT_EQ(l.duplicateSearchFolders,
              expand(h, {"~/Papers", "~/Downloads", "~/Videos", "~/Pictures", "~/Music"}));
}

// For each kind, every path outside home gains "/fixture" in front and paths within home stay as
// they are. The root "/" itself becomes "/fixture", not "/fixture/". The mac root is given with a
// trailing slash and the Linux root without one, and both must give the same prefix.
TEST(Layout, RootPrefixesSystemPathsOnly) {
    const std::string h = "/tmp/t/home/u";
    for (bool mac : {false, true}) {
        const Layout plain = mac ? Layout::mac(h, "") : Layout::linux(h, "");
        const Layout rooted = mac ? Layout::mac(h, "/fixture/") : Layout::linux(h, "/fixture");
        const auto before = allPaths(plain), after = allPaths(rooted);
        ASSERT_EQ(before.size(), after.size());
        for (size_t i = 0; i < before.size(); ++i) {
            // A path counts as a system path exactly when it does not lie within home, decided by
            // path containment.
            const bool system = !isWithin(before[i], h);
            std::string expected = system ? (before[i] == "/" ? "/fixture" : "/fixture" + before[i]) : before[i];
            EXPECT_EQ(after[i], expected) << (mac ? "mac " : "linux ") << before[i];
        }
        // "/" as the root is no prefix at all.
        EXPECT_EQ(allPaths(mac ? Layout::mac(h, "/") : Layout::linux(h, "/")), before);
    }
}

// Simulates a size index over a few files, each of a distinct power of two
// bytes, and checks that every category row sums exactly the files it owns:
// a file counted twice, or in the wrong row, shows up as a wrong bit.
TEST(LinuxLayout, NoByteIsCountedInTwoCategories) {
    // In files, "~" stands for home and "@" for the root. The owning row is a category name, or ""
    // for a file no row may count.
    struct Scenario {
        const char* what;
        const char* userDirs;  // nullptr: no file
        bool homeInsideVar;
        bool dataHomeInSrv;
        std::vector<std::pair<const char*, const char*>> files;  // path ("~", "@" = root), owning row or ""
    };
    // The defaults check the subtracted inner folders. The second scenario nests Pictures in
    // Documents, points Music and Videos at the same system folder, puts Downloads under the cache
    // and aims Desktop at home. The third places home inside /var and the data home inside /srv.
    const Scenario scenarios[] = {
        {"defaults",
         nullptr,
         false,
         false,
         {{"~/.cargo/registry/a", "Developer"},
          {"~/go/pkg/mod/a", "Developer"},
          {"~/.npm/_cacache/a", "Developer"},
          {"~/.cache/thumbnails/a", "System Data"},
          {"~/.config/app/a", "System Data"},
          {"~/.local/bin/a", "System Data"},
          {"~/.local/share/app/a", "System Data"},
          {"~/.local/share/Trash/files/a", "Trash"},
          {"~/.local/share/Trash/info/a.trashinfo", "Trash"},
          {"~/.local/share/flatpak/app/a", "Applications"},
          {"~/Applications/a.AppImage", "Applications"},
          {"~/Documents/a", "Documents"},
          {"~/Pictures/a", "Photos"},
          {"~/Downloads/a", "Downloads"},
          {"~/Music/a", "Music"},
          {"~/Videos/a", "Movies"},
          {"~/Desktop/a", "Desktop"},
          {"~/notes.txt", ""},
          {"~/.bashrc", ""},
          {"@/usr/bin/a", "Applications"},
          {"@/opt/a/b", "Applications"},
          {"@/var/log/a", "System Data"},
          {"@/var/lib/flatpak/a", "Applications"},
          {"@/var/lib/snapd/snaps/a.snap", "Applications"},
          {"@/srv/a", "System Data"},
          {"@/etc/a", ""}}},
        {"user folders inside and on top of each other",
         "XDG_PICTURES_DIR=\"$HOME/Documents/Pictures\"\n"
         "XDG_MUSIC_DIR=\"@/srv/media\"\n"
         "XDG_VIDEOS_DIR=\"@/srv/media\"\n"
         "XDG_DOWNLOAD_DIR=\"$HOME/.cache/dl\"\n"
         "XDG_DESKTOP_DIR=\"$HOME/\"\n",
         false,
         false,
         {{"~/Documents/a", "Documents"},
          {"~/Documents/Pictures/a", "Photos"},
          {"@/srv/media/a", "Music"},
          {"@/srv/www/a", "System Data"},
          {"~/.cache/dl/a", "Downloads"},
          {"~/.cache/a", "System Data"},
          {"~/Desktop/a", ""},
          {"~/Music/a", ""},
          {"~/Videos/a", ""}}},
        {"home inside /var, data folder inside /srv",
         nullptr,
         true,
         true,
         {{"@/var/log/a", "System Data"},
          {"@/var/lib/flatpak/a", "Applications"},
          {"~/notes.txt", ""},
          {"~/.cache/a", "System Data"},
          {"~/.local/share/a", "System Data"},
          {"~/Documents/a", "Documents"},
          {"@/srv/data/Trash/files/a", "Trash"},
          {"@/srv/data/flatpak/a", "Applications"},
          {"@/srv/data/app/a", "System Data"},
          {"@/srv/a", "System Data"}}},
    };

    for (const auto& s : scenarios) {
        TemporaryFolder t;
        const std::string root = t.path() + "/root";
        const std::string h = s.homeInsideVar ? root + "/var/home/u" : t.path() + "/home/u";
        // A leading "~" becomes home; every '@' becomes the root, and the search resumes past the
        // inserted text so it never scans what it just put in.
        auto resolve = [&](std::string p) {
            if (p[0] == '~') return h + p.substr(1);
            for (size_t at = p.find('@'); at != std::string::npos; at = p.find('@', at + root.size()))
                p.replace(at, 1, root);
            return p;
        };
        // The user-dirs text is resolved too, so a user folder can point under the root's /srv.
        if (s.userDirs) writeFixtureFile(h + "/.config/user-dirs.dirs", resolve(s.userDirs));
        XdgEnvironment xdg;
        // The data home is moved under /srv, inside a system scan root.
        if (s.dataHomeInSrv) xdg.dataHome = root + "/srv/data";
        const Layout l = Layout::linux(h, root, xdg);

        std::vector<std::pair<std::string, std::uint64_t>> files;
        std::map<std::string, std::uint64_t> expected;
        for (const auto& [path, owner] : s.files) {
            // File i weighs 2^i bytes; with three files they weigh 1, 2 and 4, so any sum of
            // distinct files is a unique bit pattern, and a double count or wrong row shows as a
            // wrong bit.
            std::uint64_t bytes = std::uint64_t{1} << files.size();
            files.emplace_back(resolve(path), bytes);
            // Files owned by no row add no bit to any expected total.
            if (*owner) expected[owner] |= bytes;
        }
        auto size = [&files](const std::string& folder) {
            std::uint64_t sum = 0;
            for (const auto& [path, bytes] : files)
                if (isWithin(path, folder)) sum += bytes;
            return sum;
        };
        std::map<std::string, std::uint64_t> counted;
        for (const auto& category : l.categories)
            for (const auto& term : category.terms) {
                std::uint64_t bytes = size(term.path);
                for (const auto& inner : term.minus) {
                    // Every subtracted folder must lie strictly inside its term, so subtracting
                    // can only remove bytes the term itself counted.
                    EXPECT_TRUE(isStrictlyWithin(inner, term.path)) << s.what << ": " << inner;
                    bytes -= size(inner);
                }
                counted[category.name] += bytes;
            }
        // Rows that counted nothing are removed, since expected lists only rows that own at least
        // one file.
        std::erase_if(counted, [](const auto& entry) { return entry.second == 0; });
        EXPECT_EQ(counted, expected) << s.what;
    }
}

// existingScanRoots drops roots that are missing or that lie within another root, and keeps the
// rest in the layout's order.
TEST(Layout, ExistingScanRootsKeepOrderAndNeverNest) {
    TemporaryFolder t;
    const std::string r = t.path() + "/root";
    for (const char* folder : {"/usr", "/var/opt", "/var/home/u", "/srv"}) makeFolder(r + folder);
    fs::create_directory_symlink(r + "/var/opt", r + "/opt");  // reached through /var already

    // Home first when it stands apart; a missing root is left out.
    const std::string home = t.path() + "/home/u";
    makeFolder(home);
    // /opt resolves into /var/opt, so it drops out, and /var keeps its place.
    EXPECT_EQ(Layout::linux(home, r).existingScanRoots(),
              (std::vector<std::string>{home, r + "/usr", r + "/var", r + "/srv"}));

    // A home folder inside /var is walked as part of /var.
    EXPECT_EQ(Layout::linux(r + "/var/home/u", r).existingScanRoots(),
              (std::vector<std::string>{r + "/usr", r + "/var", r + "/srv"}));

    // A file at a root's path counts as existing.
    fs::remove(r + "/srv");
    writeFixtureFile(r + "/srv", "x");
    // With a file in place of the /srv folder, /srv stays in the list.
    EXPECT_EQ(Layout::linux(home, r).existingScanRoots(),
              (std::vector<std::string>{home, r + "/usr", r + "/var", r + "/srv"}));
}

// user-dirs.dirs nests Pictures inside Documents, points Videos at Music, and points Desktop at a
// link to Downloads.
TEST(Layout, DuplicateFoldersNeverOverlap) {
    TemporaryFolder t;
    const std::string h = t.path() + "/home/u";
    writeFixtureFile(h + "/.config/user-dirs.dirs",
              "XDG_PICTURES_DIR=\"$HOME/Documents/Pictures\"\n"
              "XDG_VIDEOS_DIR=\"$HOME/Music\"\n"
              "XDG_DESKTOP_DIR=\"$HOME/Desktop-link\"\n");
    for (const char* folder : {"/Documents/Pictures", "/Downloads", "/Music"}) makeFolder(h + folder);
    fs::create_directory_symlink(h + "/Downloads", h + "/Desktop-link");

    const Layout l = Layout::linux(h, "");
    // The folders come in the standard order Documents, Downloads, Desktop, Videos, Pictures,
    // Music; Videos takes the Music path, so the later Music entry is not repeated.
    EXPECT_EQ(l.duplicateSearchFolders,
              expand(h, {"~/Documents", "~/Downloads", "~/Desktop-link", "~/Music", "~/Documents/Pictures"}));
    // Each file is reachable from one searched folder only, or it would pair with itself.
    EXPECT_EQ(outermostExisting(l.duplicateSearchFolders), expand(h, {"~/Documents", "~/Downloads", "~/Music"}));
}

// SPANWELL_LAYOUT picks mac only for exactly "mac"; "MAC" and "windows" give linux. SPANWELL_ROOT
// loses a trailing slash, and empty means no root. XDG_DATA_HOME moves the Linux trash when it is
// absolute, while "data" and "" leave the default, and the mac layout ignores it.
TEST(Layout, FromEnvironment) {
    TemporaryFolder t;
    const std::string h = t.path() + "/home/u";
    struct Case {
        std::optional<std::string> layout;
        std::optional<std::string> root;
        std::optional<std::string> dataHome;
        LayoutKind kind;
        std::string expectedRoot;
        std::string expectedTrash;
    } cases[] = {
        {std::nullopt, std::nullopt, std::nullopt, LayoutKind::linux, "", h + "/.local/share/Trash"},
        {"linux", "", "", LayoutKind::linux, "", h + "/.local/share/Trash"},
        {"mac", "/fixture", std::nullopt, LayoutKind::mac, "/fixture", h + "/.Trash"},
        {"MAC", std::nullopt, "/data", LayoutKind::linux, "", "/data/Trash"},
        {"windows", "/fixture/", "data", LayoutKind::linux, "/fixture", h + "/.local/share/Trash"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::spanwell::testing::tableRowName(c, cases));
        // Every variable the layout reads is set or cleared for this row, so values from the
        // test's own environment do not reach it.
        ScopedEnvironmentVariable layout("SPANWELL_LAYOUT", c.layout), root("SPANWELL_ROOT", c.root),
            data("XDG_DATA_HOME", c.dataHome), config("XDG_CONFIG_HOME", std::nullopt),
            cache("XDG_CACHE_HOME", std::nullopt), dirs("XDG_CONFIG_DIRS", std::nullopt);
        const Layout l = Layout::fromEnvironment(h);
        EXPECT_EQ(l.kind, c.kind) << c.layout.value_or("(unset)");
        EXPECT_EQ(l.root, c.expectedRoot) << c.root.value_or("(unset)");
        EXPECT_EQ(l.trashFolder, c.expectedTrash) << c.dataHome.value_or("(unset)");
        EXPECT_EQ(l.home, h);
    }

    // A relative root is taken from the working folder, never used as it stands.
    ScopedEnvironmentVariable layout("SPANWELL_LAYOUT", std::nullopt), root("SPANWELL_ROOT", "fixture");
    // "fixture" becomes an absolute path below the working folder.
    EXPECT_EQ(Layout::fromEnvironment(h).root, (fs::current_path() / "fixture").string());

    // The user folders come from the configured config folder.
    writeFixtureFile(t.path() + "/conf/user-dirs.dirs", "XDG_MUSIC_DIR=\"/media/tunes\"\n");
    // SPANWELL_ROOT was set to "fixture" just above and is cleared again here; XDG_CONFIG_HOME now
    // points at the written folder.
    ScopedEnvironmentVariable config("XDG_CONFIG_HOME", t.path() + "/conf"), noRoot("SPANWELL_ROOT", std::nullopt);
    const Layout l = Layout::fromEnvironment(h);
    // Row 6 is Music, and it takes the absolute path from the configured user-dirs.dirs.
    EXPECT_EQ(l.categories[6].terms, (std::vector<CategoryTerm>{{"/media/tunes", {}}}));
    // The user's login folder follows XDG_CONFIG_HOME as well.
    EXPECT_EQ(l.loginItemFolders.front().path, t.path() + "/conf/autostart");
}

// AppIdPath joins prefix, id and suffix, and forId gives nothing for any id isValidAppId rejects.
// The accepted rows use only letters, digits, '.', '-' and '_', and may start with dots. The
// rejected ones are empty, exactly "." or "..", or hold a slash, backslash, space, tilde, NUL,
// newline or non-ASCII byte.
TEST(Layout, AppIdsThatCouldLeaveTheFolderNameNoPlace) {
    const AppIdPath preferences{"/home/u/Library/Preferences/", ".plist"};
    EXPECT_EQ(preferences.forId("com.example.Editor"), "/home/u/Library/Preferences/com.example.Editor.plist");
    struct Case {
        std::string id;
        bool accepted;
    };
    const Case cases[] = {
        {"com.example.Editor", true}, {"org.gnome.Text-Editor_2", true}, {"..hidden", true}, {"...", true},
        {"com..example.app", true},   {"x", true},                       {"", false},        {".", false},
        {"..", false},                {"../Documents", false},           {"a/../b", false},  {"a/b", false},
        {"/", false},                 {std::string("a\0b", 3), false},   {"com.my app", false},
        {"caf\xc3\xa9", false},       {"a\\b", false},                  {"~", false},       {"a\nb", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::spanwell::testing::tableRowName(c, cases));
        EXPECT_EQ(isValidAppId(c.id), c.accepted) << c.id;
        EXPECT_EQ(preferences.forId(c.id).has_value(), c.accepted) << c.id;
        // The same verdict holds for a pattern with an empty suffix, so the check does not depend
        // on the suffix.
        EXPECT_EQ((AppIdPath{"/home/u/.cache/", ""}.forId(c.id).has_value()), c.accepted) << c.id;
    }
}
