// Self-contained applications (AppImages and application folders) under the
// linux layout, in a temporary home folder.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <optional>
#include <string>
#include <unordered_set>
#include <vector>

#include "base/PathText.h"
#include "scan/Catalogue.h"
#include "support/AppFixtures.h"
#include "support/FileFixtures.h"
#include "services/AppIdentity.h"
#include "services/AppSupportIndex.h"
#include "services/InstalledApps.h"
#include "support/TableRowName.h"

using namespace spanwell;
using namespace spanwell::testing;
using spanwell::testing::TemporaryFolder;

namespace {

// The home lies below the root prefix, so the system places the layout
// looks at (the command search path, the desktop entries, the mount table)
// are the fixture's own.
struct LinuxWorld {
    // Owns the temporary root; it and every file below it go when the world ends.
    TemporaryFolder temp;
    std::string root = temp / "root";
    // The home sits inside the root prefix, so home paths and system paths both lie in the
    // fixture.
    std::string home = root + "/home/u";
    std::string apps = home + "/Applications";
    // The linux layout for this home and root, with no XDG overrides.
    Layout layout = Layout::linux(home, root);

    LinuxWorld() { fs::create_directories(apps); }

    // An executable file of the given size in the Applications folder; any name works, so tests
    // can also make files the scan must ignore.
    std::string appImage(const std::string& name, int64_t bytes = 65536) {
        const std::string path = apps + "/" + name;
        sizedFile(path, bytes);
        executable(path);
        return path;
    }

    // A folder holding an executable `launcher` (and some data).
    std::string folderApp(const std::string& name, const std::string& launcher, int64_t bytes = 16384) {
        const std::string path = apps + "/" + name;
        sizedFile(path + "/" + launcher, bytes);
        executable(path + "/" + launcher);
        // A second file below lib, so the folder's size is more than its launcher's.
        sizedFile(path + "/lib/data.bin", 8192);
        return path;
    }

    // An empty index and no agent sources unless a test gives them.
    std::vector<InstalledApp> scan(const SizeIndex& index = {}, const std::vector<AgentSource>& agents = {}) const {
        return scanInstalledApps(index, layout, agents);
    }
};

}  // namespace

TEST(InstalledAppsLinux, RecognisesAppImagesAndApplicationFolders) {
    LinuxWorld w;
    struct Case {
        std::string path;
        std::optional<AppIdentity> expected;
    };
    // The name yields id "tool", display name "Tool" and version 1.2.3; the architecture part is
    // dropped, and the launcher is the file itself.
    const std::string tool = w.appImage("Tool-1.2.3-x86_64.AppImage");
    // The extension is also recognised in lower case; with no version part, the version is empty.
    const std::string nvim = w.appImage("nvim.appimage");
    // For a folder, the version comes from the folder's name, and the launcher is the executable
    // inside it.
    const std::string blender = w.folderApp("Blender-4.0.2-linux-x64", "blender");
    const std::string runner = w.folderApp("Runner", "AppRun");
    // The space is dropped from the id, so "Same App" gives "sameapp".
    const std::string same = w.folderApp("Same App", "Same App");
    const std::string lower = w.folderApp("Firefox", "firefox");
    // Symbols only: still an application, but its id comes out empty.
    const std::string odd = w.appImage("+++.AppImage");

    const std::string plain = w.appImage("Plain.AppImage");
    // Clears the executable bit.
    executable(plain, false);
    const std::string linked = w.apps + "/Linked.AppImage";
    // A link to a real AppImage.
    fs::create_symlink(tool, linked);
    const std::string text = w.appImage("notes.txt");
    // A name that is only the extension.
    const std::string bare = w.appImage(".AppImage");
    // A folder named like an AppImage, with no launcher inside.
    fs::create_directories(w.apps + "/Dir.AppImage/usr");
    const std::string noExec = w.folderApp("NoExec", "NoExec");
    executable(noExec + "/NoExec", false);
    // The folder's only launcher is a link to another folder's real launcher.
    const std::string linkedLauncher = w.apps + "/LinkedLauncher";
    fs::create_directories(linkedLauncher);
    fs::create_symlink(runner + "/AppRun", linkedLauncher + "/AppRun");
    // A folder holding only a plain file.
    sizedFile(w.apps + "/Data/readme", 4096);
    // Hidden by its leading dot; only the listing is checked for it.
    const std::string hidden = w.appImage(".Hidden.AppImage");

    const Case cases[] = {
        {tool, AppIdentity{"tool", "Tool", "1.2.3", tool}},
        {nvim, AppIdentity{"nvim", "nvim", "", nvim}},
        {blender, AppIdentity{"blender", "Blender", "4.0.2", blender + "/blender"}},
        {runner, AppIdentity{"runner", "Runner", "", runner + "/AppRun"}},
        {same, AppIdentity{"sameapp", "Same App", "", same + "/Same App"}},
        {lower, AppIdentity{"firefox", "Firefox", "", lower + "/firefox"}},
        {odd, AppIdentity{"", "+++", "", odd}},  // no valid id
        {plain, std::nullopt},                  // not executable
        {linked, std::nullopt},                 // a link is never followed
        {text, std::nullopt},
        {bare, std::nullopt},
        {w.apps + "/Dir.AppImage", std::nullopt},
        {noExec, std::nullopt},
        {linkedLauncher, std::nullopt},
        {w.apps + "/Data", std::nullopt},
        {w.apps + "/missing", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::spanwell::testing::tableRowName(c, cases));
        EXPECT_EQ(readAppIdentity(c.path, w.layout), c.expected) << c.path;
    }

    std::unordered_set<std::string> listed;
    for (const auto& app : listInstalledApps(w.layout)) listed.insert(app.path);
    // The listing holds exactly the seven paths with an identity, the empty-id one included.
    EXPECT_EQ(listed, (std::unordered_set<std::string>{tool, nvim, blender, runner, same, lower, odd}));
    EXPECT_FALSE(listed.contains(hidden));
}

TEST(InstalledAppsLinux, SizesAndSupportBytes) {
    LinuxWorld w;
    const std::string tool = w.appImage("Tool-1.2.3-x86_64.AppImage", 65536);
    // The count sizedFile returns for the file is the size the scan should report; it is then made
    // executable again.
    const int64_t toolBytes = sizedFile(tool, 65536);
    executable(tool);
    const std::string folder = w.folderApp("Runner", "AppRun", 16384);
    const int64_t folderBytes = measureDirectory(folder);
    const int64_t config = sizedFile(w.home + "/.config/tool/settings.json", 4096);
    // The index gives 777 for this folder, which the scan takes instead of its measured size.
    sizedFile(w.home + "/.cache/tool/blob", 8192);  // the index holds another size for it
    const int64_t data = sizedFile(w.home + "/.local/share/tool/db", 12288);
    // The folder name begins with the id, but it belongs to another application.
    sizedFile(w.home + "/.config/toolbox/other", 4096);  // another application's

    auto apps = w.scan({{w.home + "/.cache/tool", 777}});
    ASSERT_EQ(names(apps), (std::vector<std::string>{"Tool", "Runner"}));
    EXPECT_EQ(apps[0].bytes, toolBytes);
    // Support bytes add up the config, cache and data places named by the id: the config's size,
    // 777 from the index for the cache, and the data's size.
    EXPECT_EQ(apps[0].supportBytes, config + 777 + data);
    EXPECT_EQ(apps[0].version, "1.2.3");
    EXPECT_EQ(apps[1].bytes, folderBytes);
    // No place is named after this folder's id, so its support bytes are 0.
    EXPECT_EQ(apps[1].supportBytes, 0);

    // The index answers for the application itself too; 0 there hides it.
    apps = w.scan({{folder, 10'000'000}});
    // With ten million bytes, the folder now comes before the AppImage; the order changes with the
    // sizes, the larger first.
    ASSERT_EQ(names(apps), (std::vector<std::string>{"Runner", "Tool"}));
    EXPECT_EQ(apps[0].bytes, 10'000'000);
    // An index size of 0 removes the AppImage from the list.
    EXPECT_EQ(names(w.scan({{tool, 0}})), (std::vector<std::string>{"Runner"}));

    // An empty AppImage measures 0 and is left out.
    w.appImage("Empty.AppImage", 0);
    // The zero-byte AppImage is not listed.
    EXPECT_EQ(names(w.scan()), (std::vector<std::string>{"Tool", "Runner"}));
}

TEST(InstalledAppsLinux, LeftoversAreNamedByTheId) {
    LinuxWorld w;
    const std::string tool = w.appImage("Tool-1.2.3-x86_64.AppImage");
    // With no place named after its id, the leftovers are the file alone.
    EXPECT_EQ(paths(leftoverURLs(FileURL(tool), w.layout)), (std::vector<std::string>{tool}));

    for (const char* place : {"/.local/share/tool/db", "/.cache/tool/c", "/.config/tool/s", "/.config/Tool/s"})
        sizedFile(w.home + place, 4096);
    // Each existing place of the id goes with the application, config then cache then data;
    // .config/Tool differs in case and is not taken.
    EXPECT_EQ(paths(leftoverURLs(FileURL(tool), w.layout)),
              (std::vector<std::string>{tool, w.home + "/.config/tool", w.home + "/.cache/tool",
                                        w.home + "/.local/share/tool"}));

    // An application whose name yields no id has no leftovers, whatever exists.
    const std::string odd = w.appImage("+++.AppImage");
    // Its empty id names no place, so existing folders are left alone.
    EXPECT_EQ(paths(leftoverURLs(FileURL(odd), w.layout)), (std::vector<std::string>{odd}));
    // Nor has a path that is no application.
    sizedFile(w.apps + "/tool.txt", 4096);
    // A plain, non-executable file is no application, so nothing goes with it.
    EXPECT_EQ(paths(leftoverURLs(FileURL(w.apps + "/tool.txt"), w.layout)),
              (std::vector<std::string>{w.apps + "/tool.txt"}));
}

TEST(InstalledAppsLinux, PlacesFollowTheXdgFolders) {
    LinuxWorld w;
    const std::string config = w.temp / "cfg", data = w.temp / "data", cache = w.temp / "cache";
    // The three temporary folders serve as the XDG places, in place of the home's defaults; the
    // other three fields are left empty.
    const Layout layout = Layout::linux(w.home, w.root, {config, data, cache, "", "", ""});
    const std::string tool = w.appImage("Tool.AppImage");
    const int64_t support = sizedFile(config + "/tool/a", 4096) + sizedFile(cache + "/tool/b", 4096);
    // This lies under the home's default config folder, so it is ignored once the XDG folders
    // apply.
    sizedFile(w.home + "/.config/tool/ignored", 4096);
    EXPECT_EQ(paths(leftoverURLs(FileURL(tool), layout)),
              (std::vector<std::string>{tool, config + "/tool", cache + "/tool"}));
    EXPECT_EQ(supportBytes("tool", {}, layout), support);
    // The index paths name every place the id could use, including the data one that does not
    // exist.
    EXPECT_EQ(appSupportIndexPaths(layout),
              (std::unordered_set<std::string>{tool, config + "/tool", cache + "/tool", data + "/tool"}));
}

// An application named like a folder the desktop shares (its keyrings, its
// autostart entries, its menus) takes none of them along, and they count
// nothing towards its support bytes; its own places still do.
TEST(InstalledAppsLinux, TheDesktopsSharedFoldersAreNoApplicationsLeftovers) {
    LinuxWorld w;
    const std::string keyrings = w.appImage("keyrings.AppImage");
    const std::string autostart = w.appImage("autostart.AppImage");
    const std::string applications = w.appImage("Applications-2.0.AppImage");
    sizedFile(w.home + "/.local/share/keyrings/login.keyring", 4096);
    writeFixtureFile(w.home + "/.config/autostart/clock.desktop", "[Desktop Entry]\n");
    writeFixtureFile(w.home + "/.local/share/applications/mail.desktop", "[Desktop Entry]\n");
    const int64_t ownCache = sizedFile(w.home + "/.cache/keyrings/c", 8192);

    // The keyrings folder under the data place is the desktop's, so only the cache place of that
    // name goes with the AppImage.
    EXPECT_EQ(paths(leftoverURLs(FileURL(keyrings), w.layout)),
              (std::vector<std::string>{keyrings, w.home + "/.cache/keyrings"}));
    EXPECT_EQ(paths(leftoverURLs(FileURL(autostart), w.layout)), (std::vector<std::string>{autostart}));
    // The id "applications" would name the shared menu-entry folder, so nothing beyond the file
    // goes.
    EXPECT_EQ(paths(leftoverURLs(FileURL(applications), w.layout)), (std::vector<std::string>{applications}));
    // Only the application's own cache counts, not the keyring file.
    EXPECT_EQ(supportBytes("keyrings", {}, w.layout), ownCache);
    EXPECT_EQ(supportBytes("autostart", {}, w.layout), 0);
    const std::unordered_set<std::string> indexed = appSupportIndexPaths(w.layout);
    EXPECT_FALSE(indexed.contains(w.home + "/.local/share/keyrings"));
    EXPECT_FALSE(indexed.contains(w.home + "/.config/autostart"));
    // Shared folders stay out of the index paths, while the application's own cache stays in.
    EXPECT_TRUE(indexed.contains(w.home + "/.cache/keyrings"));
}

// A place that, through an odd XDG folder, is or holds the home folder or a
// shared folder is no leftover either.
TEST(InstalledAppsLinux, APlaceHoldingTheDesktopsFoldersIsNoLeftover) {
    LinuxWorld w;
    const std::string share = w.appImage("share.AppImage");
    const std::string user = w.appImage("u.AppImage");
    sizedFile(w.home + "/.local/share/keyrings/login.keyring", 4096);
    XdgEnvironment xdg;
    // The cache place for id "share" becomes home/.local/share, the data folder that holds the
    // keyrings.
    xdg.cacheHome = w.home + "/.local";          // cache place "share" is the data folder
    // The config place for id "u" becomes the home folder itself.
    xdg.configHome = parentFolder(w.home);       // config place "u" is the home folder
    const Layout layout = Layout::linux(w.home, w.root, xdg);
    EXPECT_EQ(paths(leftoverURLs(FileURL(share), layout)), (std::vector<std::string>{share}));
    // Neither place is taken, although both exist.
    EXPECT_EQ(paths(leftoverURLs(FileURL(user), layout)), (std::vector<std::string>{user}));
    EXPECT_EQ(supportBytes("share", {}, layout), 0);
    // Nor do they add to the support bytes.
    EXPECT_EQ(supportBytes("u", {}, layout), 0);
}

// The user's own menu entries that start only the application go with it
// (a dead launcher would stay in the menu) and count among its support
// bytes; entries that start it through a shared launcher, or also start
// something else, stay.
TEST(InstalledAppsLinux, TheUsersMenuEntriesThatStartOnlyTheApplicationGoWithIt) {
    LinuxWorld w;
    const std::string tool = w.appImage("Tool.AppImage");
    const std::string runner = w.folderApp("Runner", "AppRun");
    const std::string other = w.appImage("Other.AppImage");
    const std::string entries = w.home + "/.local/share/applications";
    fs::create_directories(w.home + "/bin");
    // A link in the home's bin folder, so an entry can start the AppImage through it.
    fs::create_symlink(tool, w.home + "/bin/tool");
    auto entry = [&](const std::string& name, const std::string& body) {
        writeFixtureFile(entries + "/" + name, "[Desktop Entry]\nType=Application\nName=x\n" + body);
        return entries + "/" + name;
    };
    // Named by the id, it is still the application's own, no other program's.
    const std::string direct = entry("tool.desktop", "Exec=\"" + tool + "\" %U\n");
    // Starts the application through the link and still counts as its own.
    const std::string linked = entry("tool-link.desktop", "Exec=" + w.home + "/bin/tool\n");
    const std::string withAction =
        entry("tool-actions.desktop", "Exec=" + tool + "\nActions=new;\n[Desktop Action new]\nExec=" + tool + " --new\n");
    const std::string inFolder = entry("runner.desktop", "Exec=" + runner + "/AppRun %F\n");
    // These entries stay: one runs the application through env, one has an action that starts
    // another program, one is marked DBusActivatable, one lacks the .desktop name, and one is a
    // link to an entry.
    entry("tool-env.desktop", "Exec=env LANG=C " + tool + "\n");
    entry("tool-and-other.desktop", "Exec=" + tool + "\nActions=o;\n[Desktop Action o]\nExec=" + other + "\n");
    entry("tool-dbus.desktop", "Exec=" + tool + "\nDBusActivatable=true\n");
    entry("tool-link-entry.txt", "Exec=" + tool + "\n");
    fs::create_symlink(direct, entries + "/linked-entry.desktop");
    const std::string config = w.home + "/.config/tool";
    sizedFile(config + "/s", 4096);

    EXPECT_EQ(paths(leftoverURLs(FileURL(tool), w.layout)),
              (std::vector<std::string>{tool, config, withAction, linked, direct}));
    // A folder application's entry names the launcher inside the folder, with a field code after
    // the path.
    EXPECT_EQ(paths(leftoverURLs(FileURL(runner), w.layout)), (std::vector<std::string>{runner, inFolder}));
    // The other AppImage gets nothing from the entry whose action starts it beside the first.
    EXPECT_EQ(paths(leftoverURLs(FileURL(other), w.layout)), (std::vector<std::string>{other}));

    const auto apps = w.scan();
    const auto found = std::find_if(apps.begin(), apps.end(), [&](const InstalledApp& a) { return a.url.path == tool; });
    ASSERT_NE(found, apps.end());
    int64_t entryBytes = 0;
    // Each entry adds its allocated bytes to the config folder's measured size.
    for (const std::string& path : {direct, withAction, linked}) entryBytes += allocatedBytesOf(path);
    EXPECT_EQ(found->supportBytes, measureDirectory(config) + entryBytes);
}

TEST(InstalledAppsLinux, BackgroundAgentsAreAutostartCommandsThatRunTheApplication) {
    LinuxWorld w;
    const std::string tool = w.appImage("Tool-1.2.3-x86_64.AppImage", 65536);
    const std::string runner = w.folderApp("Runner", "AppRun", 16384);
    // Agents are matched by their command, not by the entry's name.
    const std::vector<AgentSource> agents{
        {"tool.desktop", {tool, "--minimized"}},
        {"tool-env.desktop", {"env", "APPIMAGELAUNCHER_DISABLE=1", tool}},
        {"tool-bak.desktop", {tool + ".bak"}},
        {"runner.desktop", {runner + "/AppRun"}},
        {"runner-bin.desktop", {runner + "/lib/helper", "--daemon"}},
        {"runnerx.desktop", {runner + "x/AppRun"}},
        {"tool-label-only.desktop", {"/usr/bin/other"}},
        {"empty.desktop", {}},
    };
    const auto apps = w.scan({}, agents);
    ASSERT_EQ(names(apps), (std::vector<std::string>{"Tool", "Runner"}));
    // The AppImage counts its direct command and the one run behind env assignments; tool.bak, the
    // other program under a tool name, and the empty command do not count.
    EXPECT_EQ(apps[0].backgroundAgents, 2);
    // The folder counts its launcher and any other executable inside it; runnerx only shares a
    // prefix with it.
    EXPECT_EQ(apps[1].backgroundAgents, 2);
}

TEST(InstalledAppsLinux, LastOpenedIsTheLaunchersAccessTime) {
    LinuxWorld w;
    const std::string tool = w.appImage("Tool.AppImage", 65536);
    const std::string runner = w.folderApp("Runner", "AppRun", 16384);
    // The first value given to times is what lastOpened reports.
    times(tool, 1700000000, 1600000000);
    times(runner + "/AppRun", 1710000000, 1600000000);
    // The folder's own, older times are not used: a folder application's last use is its
    // launcher's.
    times(runner, 1500000000, 1500000000);
    const auto apps = w.scan();
    ASSERT_EQ(names(apps), (std::vector<std::string>{"Tool", "Runner"}));
    EXPECT_EQ(apps[0].lastOpened, Date::fromUnix(1700000000));
    EXPECT_EQ(apps[1].lastOpened, Date::fromUnix(1710000000));
}

// The agents come from the autostart folders, user and system; entries that
// cannot be read or hold no usable command count for nothing.
TEST(InstalledAppsLinux, AgentsAreReadFromTheAutostartFolders) {
    LinuxWorld w;
    const Layout& layout = w.layout;
    // A name with a space, so the path must be quoted in the Exec line.
    const std::string tool = w.appImage("My Tool-2.0.AppImage", 65536);
    const std::string runner = w.folderApp("Runner", "AppRun", 16384);
    const std::string user = w.home + "/.config/autostart/", system = w.root + "/etc/xdg/autostart/";
    // A quoted path, followed by an argument and a field code.
    writeFixtureFile(user + "tool.desktop", "[Desktop Entry]\nType=Application\nExec=\"" + tool + "\" --tray %U\n");
    // Switched off with Hidden=true and run behind env with an assignment, it still counts.
    writeFixtureFile(user + "off.desktop", "[Desktop Entry]\nType=Application\nHidden=true\nExec=env A=1 \"" + tool + "\"\n");
    // From the system autostart folder below the root.
    writeFixtureFile(system + "runner.desktop", "[Desktop Entry]\nType=Application\nExec=" + runner + "/AppRun\n");
    // Damaged files: no group, an unclosed quote, binary garbage, an empty file.
    writeFixtureFile(user + "nogroup.desktop", "Exec=" + runner + "/AppRun\n");
    writeFixtureFile(user + "quote.desktop", "[Desktop Entry]\nType=Application\nExec=\"" + tool + "\n");
    // The explicit length keeps the bytes after the first NUL in the file.
    writeFixtureFile(system + "garbage.desktop", std::string("\x00\xff[Desktop Entry]\x01\nExec=\x00", 24));
    writeFixtureFile(system + "empty.desktop", "");
    // A well-formed entry for a program that is no listed application.
    writeFixtureFile(user + "other.desktop", "[Desktop Entry]\nType=Application\nExec=/usr/bin/clock\n");

    const auto apps = scanInstalledApps({}, layout);
    ASSERT_EQ(names(apps), (std::vector<std::string>{"My Tool", "Runner"}));
    EXPECT_EQ(apps[0].backgroundAgents, 2);  // switched off or not
    // The folder's only agent is the system entry; the entry without a group counts for nothing.
    EXPECT_EQ(apps[1].backgroundAgents, 1);
}

// The places named after an id are the application's own only while nothing
// else can be using them: another listed application of the same id (two
// versions of one AppImage), a command of that name, or a desktop entry of
// that id. Otherwise they are neither counted nor offered.
TEST(InstalledAppsLinux, PlacesOfAnIdOthersMayUseAreNotTheApplications) {
    // Each case builds a fresh world, adds one other thing that may claim the id, and checks
    // whether the id's config and cache places go with the AppImage and count toward it.
    struct Case {
        const char* what;
        const char* appImage;  // the application looked at
        std::string id;
        // What else the machine holds, made in the fixture.
        void (*other)(LinuxWorld&);
        bool owned;
    } const cases[] = {
        {"alone", "krita-5.1.0-x86_64.AppImage", "krita", [](LinuxWorld&) {}, true},
        {"another version listed beside it", "krita-5.1.0-x86_64.AppImage", "krita",
         [](LinuxWorld& w) { w.appImage("krita-5.2.2-x86_64.AppImage"); }, false},
        {"an application folder of the same id", "krita-5.1.0-x86_64.AppImage", "krita",
         [](LinuxWorld& w) { w.folderApp("Krita", "krita"); }, false},
        {"a command of that name", "nvim.appimage", "nvim",
         [](LinuxWorld& w) { executableFile(w.root + "/usr/bin/nvim"); }, false},
        {"a command reached through a link", "nvim.appimage", "nvim",
         [](LinuxWorld& w) {
             executableFile(w.root + "/opt/nvim/bin/nvim");
             fs::create_directories(w.root + "/usr/local/bin");
             // A command reached through a link still counts, unlike an application, whose link is
             // never followed.
             fs::create_symlink(w.root + "/opt/nvim/bin/nvim", w.root + "/usr/local/bin/nvim");
         },
         false},
        {"a plain file of that name is no command", "nvim.appimage", "nvim",
         [](LinuxWorld& w) { writeFixtureFile(w.root + "/usr/bin/nvim", "notes"); }, true},
        {"a folder of that name is no command", "nvim.appimage", "nvim",
         [](LinuxWorld& w) { fs::create_directories(w.root + "/bin/nvim"); }, true},
        {"a system desktop entry of that id", "Viewer.AppImage", "viewer",
         [](LinuxWorld& w) { writeFixtureFile(w.root + "/usr/share/applications/viewer.desktop", "[Desktop Entry]\n"); }, false},
        {"the user's desktop entry of that id", "Viewer.AppImage", "viewer",
         [](LinuxWorld& w) { writeFixtureFile(w.home + "/.local/share/applications/viewer.desktop", "[Desktop Entry]\n"); },
         false},

        {"a desktop entry of another id", "Viewer.AppImage", "viewer",
         [](LinuxWorld& w) { writeFixtureFile(w.root + "/usr/share/applications/org.example.viewer.desktop", "x"); }, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        LinuxWorld w;
        const std::string app = w.appImage(c.appImage, 65536);
        c.other(w);
        // Both places are made after the other thing, so every case has the same places on offer.
        const int64_t config = sizedFile(w.home + "/.config/" + c.id + "/settings", 4096);
        const int64_t cache = sizedFile(w.home + "/.cache/" + c.id + "/blob", 8192);

        std::vector<std::string> expected{app};
        // When owned, config then cache follow the AppImage.
        if (c.owned) expected.insert(expected.end(), {w.home + "/.config/" + c.id, w.home + "/.cache/" + c.id});
        EXPECT_EQ(paths(leftoverURLs(FileURL(app), w.layout)), expected);
        const auto apps = w.scan();
        const auto found = std::find_if(apps.begin(), apps.end(), [&](const InstalledApp& a) { return a.url.path == app; });
        ASSERT_NE(found, apps.end());
        // Places that are not owned add nothing to the support bytes.
        EXPECT_EQ(found->supportBytes, c.owned ? config + cache : 0);
    }
}

// The command search path of the environment: folders of the home are used
// as they are, system folders below the root prefix.
TEST(InstalledAppsLinux, CommandsAreLookedForOnTheSearchPath) {
    LinuxWorld w;
    XdgEnvironment xdg;
    // Three kinds of search-path entry: a folder of the home, a relative one, and a system folder.
    xdg.path = w.home + "/.local/bin:relative:/usr/games";
    const Layout layout = Layout::linux(w.home, w.root, xdg);
    const std::string tool = w.appImage("tool.AppImage");
    const std::string game = w.appImage("game.AppImage");
    const std::string other = w.appImage("other.AppImage");
    for (const char* id : {"tool", "game", "other"}) sizedFile(w.home + "/.config/" + id + "/s", 4096);
    // A home folder is searched as written.
    executableFile(w.home + "/.local/bin/tool");
    // /usr/games is looked for below the root.
    executableFile(w.root + "/usr/games/game");
    executableFile(w.root + "/usr/bin/other");  // not on this search path
    EXPECT_EQ(paths(leftoverURLs(FileURL(tool), layout)), (std::vector<std::string>{tool}));
    EXPECT_EQ(paths(leftoverURLs(FileURL(game), layout)), (std::vector<std::string>{game}));
    // /usr/bin is not on this search path, so the command there does not claim the id "other".
    EXPECT_EQ(paths(leftoverURLs(FileURL(other), layout)),
              (std::vector<std::string>{other, w.home + "/.config/other"}));
}

// Where the file system does not record reads (mounted noatime or read-only),
// the access time tells nothing about the last use: it is unknown, and such
// an application never counts as unused.
TEST(InstalledAppsLinux, LastUseIsUnknownWhereTheFileSystemKeepsNoAccessTimes) {
    // Each case writes a mount table in mountinfo form, whose sixth field holds the mount options;
    // noatime or ro there makes access times tell nothing.
    struct Case {
        const char* what;
        std::string mounts;   // the fixture's mount table
        bool homeThroughLink; // the home folder is reached through a link into /var
        bool toolKnown;
        bool runnerKnown;
    } cases[] = {
        {"access times kept", "1 0 8:1 / / rw,relatime - ext4 /dev/sda1 rw\n", false, true, true},
        {"noatime", "1 0 8:1 / / rw,noatime - ext4 /dev/sda1 rw\n", false, false, false},
        {"read-only", "1 0 8:1 / / ro,relatime - ext4 /dev/sda1 rw\n", false, false, false},
        {"one application folder on a noatime mount",
         "1 0 8:1 / / rw,relatime - ext4 /dev/sda1 rw\n"
         "2 1 8:2 / /home/u/Applications/Runner rw,noatime - ext4 /dev/sda2 rw\n",
         false, true, false},
        {"the home reached through a link",
         "1 0 8:1 / / rw,relatime - ext4 /dev/sda1 rw\n2 1 8:2 / /var rw,noatime - ext4 /dev/sda2 rw\n", true,
         false, false},
        {"no mount table", "", false, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        LinuxWorld w;
        if (c.homeThroughLink) {
            // Puts the home behind a link into /var, which the table mounts noatime.
            fs::remove_all(w.root + "/home");
            fs::create_directories(w.root + "/var/home/u/Applications");
            fs::create_directory_symlink(w.root + "/var/home", w.root + "/home");
        }
        // Without this file there is no mount table, and access times are taken as kept.
        if (!c.mounts.empty()) writeFixtureFile(w.root + "/proc/self/mountinfo", c.mounts);
        const std::string tool = w.appImage("Tool.AppImage", 65536);
        const std::string runner = w.folderApp("Runner", "AppRun", 16384);
        times(tool, 1700000000, 1600000000);
        times(runner + "/AppRun", 1710000000, 1600000000);

        const auto apps = w.scan();
        ASSERT_EQ(names(apps), (std::vector<std::string>{"Tool", "Runner"}));
        EXPECT_EQ(apps[0].lastOpenedUnknown, !c.toolKnown);
        // An unknown last use gives no date at all, not the access time.
        EXPECT_EQ(apps[0].lastOpened, c.toolKnown ? std::optional(Date::fromUnix(1700000000)) : std::nullopt);
        // A mount on the folder applies only to that application; the AppImage beside it stays on
        // the root mount.
        EXPECT_EQ(apps[1].lastOpenedUnknown, !c.runnerKnown);
        EXPECT_EQ(apps[1].lastOpened, c.runnerKnown ? std::optional(Date::fromUnix(1710000000)) : std::nullopt);
    }
}
