// Login items on the linux layout: XDG autostart entries under a fixture home
// and root.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "services/AutostartEntries.h"
#include "services/LoginItems.h"
#include "support/ChildProcesses.h"
#include "support/FileFixtures.h"
#include "support/TemporaryFolder.h"
#include "support/TableRowName.h"

using namespace spanwell;
namespace fx = spanwell::testing;
using spanwell::testing::readTestFile;
using spanwell::testing::ScopedEnvironmentVariable;
using spanwell::testing::TemporaryFolder;
using spanwell::testing::writeTestFile;
using Strings = std::vector<std::string>;

namespace {

// A minimal launchable entry with only a [Desktop Entry] group, so any key a case appends after it
// falls into that group. Its Name=Clock is the name the scans report.
constexpr const char* app = "[Desktop Entry]\nType=Application\nName=Clock\nExec=clock --tray\n";

class Autostart : public ::testing::Test {
protected:
    // The members are built in declaration order, so tmp exists before layout joins paths onto it.
    // The colon-separated list gives two system folders, and together with the user's folder that
    // makes the three that SetUp checks. Every folder is created up front, so tests can write
    // entries without making parents first.
    Autostart() : layout(Layout::linux(tmp / "home", tmp / "root", XdgEnvironment{"", "", "", "/etc/xdg:/opt/xdg", "", ""})) {
        for (const auto& folder : layout.loginItemFolders) std::filesystem::create_directories(folder.path);
    }

    // A failed ASSERT here stops the test before its body runs. The helpers below rely on
    // position: index 0 is the user's folder and index 1 is the first system folder.
    void SetUp() override {
        ASSERT_EQ(layout.loginItemFolders.size(), 3u);
        ASSERT_EQ(user(), tmp / "home/.config/autostart");
        ASSERT_EQ(system(), tmp / "root/etc/xdg/autostart");
    }

    std::string user() const { return layout.loginItemFolders[0].path; }
    std::string system() const { return layout.loginItemFolders[1].path; }
    // This folder is scanned after system(). When an id appears in both, the earlier folder wins,
    // as the mail.desktop case below shows.
    std::string laterSystem() const { return layout.loginItemFolders[2].path; }

    // The one entry read, or a failure when there is not exactly one.
    AutostartEntry only(const Strings& desktops = {}) {
        // EXPECT rather than ASSERT lets a table keep going past a bad case. With zero entries a
        // default AutostartEntry comes back, so the field checks still compare. With several
        // entries the first is returned.
        auto entries = readAutostartEntries(layout, desktops);
        EXPECT_EQ(entries.size(), 1u);
        return entries.empty() ? AutostartEntry{} : entries.front();
    }

    TemporaryFolder tmp;
    Layout layout;
};

}  // namespace

// isEnabled and runsAtLoad are independent. isEnabled follows Hidden, X-GNOME-Autostart-enabled
// and OnlyShowIn/NotShowIn checked against the session names. runsAtLoad needs Type=Application
// and an Exec that yields a command. For example, Hidden=1 turns an entry off, but Hidden=yes is
// not a boolean and leaves it on. With names {ubuntu, GNOME}, NotShowIn=ubuntu matches the first
// name and wins over OnlyShowIn=GNOME. With no session names, OnlyShowIn is not applied at all.
TEST_F(Autostart, EnabledAndRunsAtLoadFollowTheEntry) {
    struct Case {
        const char* name;
        std::string text;
        Strings desktops;
        bool enabled;
        bool runs;
    } cases[] = {
        {"plain application", app, {}, true, true},
        {"hidden", std::string(app) + "Hidden=true\n", {}, false, true},
        {"hidden as 1", std::string(app) + "Hidden=1\n", {}, false, true},
        {"hidden shown false", std::string(app) + "Hidden=false\n", {}, true, true},
        {"unreadable hidden value", std::string(app) + "Hidden=yes\n", {}, true, true},
        {"localized hidden is another key", std::string(app) + "Hidden[de]=true\n", {}, true, true},
        {"switched off for GNOME", std::string(app) + "X-GNOME-Autostart-enabled=false\n", {}, false, true},
        {"switched on for GNOME", std::string(app) + "X-GNOME-Autostart-enabled=true\n", {}, true, true},
        {"hidden in an action group only", std::string(app) + "[Desktop Action x]\nHidden=true\n", {}, true, true},
        {"only in another desktop", std::string(app) + "OnlyShowIn=KDE;\n", {"GNOME"}, false, true},
        {"only in one of this session's names", std::string(app) + "OnlyShowIn=KDE;GNOME;\n", {"ubuntu", "GNOME"},
         true, true},
        {"not in this desktop", std::string(app) + "NotShowIn=GNOME;\n", {"GNOME"}, false, true},
        {"not in another desktop", std::string(app) + "NotShowIn=KDE;\n", {"GNOME"}, true, true},
        {"the first session name decides", std::string(app) + "OnlyShowIn=GNOME;\nNotShowIn=ubuntu;\n",
         {"ubuntu", "GNOME"}, false, true},
        {"desktop names are exact", std::string(app) + "OnlyShowIn=gnome;\n", {"GNOME"}, false, true},
        {"unknown session", std::string(app) + "OnlyShowIn=KDE;\n", {}, true, true},
        {"a link, not an application", "[Desktop Entry]\nType=Link\nURL=https://example.com\n", {}, true, false},
        {"no type", "[Desktop Entry]\nExec=clock\n", {}, true, false},
        {"no command", "[Desktop Entry]\nType=Application\n", {}, true, false},
        {"only field codes", "[Desktop Entry]\nType=Application\nExec=%U\n", {}, true, false},
        {"unterminated quote", "[Desktop Entry]\nType=Application\nExec=\"clock\n", {}, true, false},
    };
    // Every case writes the same path, so exactly one entry is expected each round. SCOPED_TRACE
    // puts the case name on any failure.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        writeTestFile(system() + "/clock.desktop", c.text);
        AutostartEntry entry = only(c.desktops);
        EXPECT_EQ(entry.isEnabled, c.enabled);
        EXPECT_EQ(entry.runsAtLoad, c.runs);
    }
}

// Only the unlocalized Name of the [Desktop Entry] group counts, with \s decoded to a space. A
// Name in an action group leaves the name empty.
TEST_F(Autostart, TheNameIsTheEntrysOwnUnlocalizedName) {
    const struct {
        const char* name;
        std::string text;
        std::string shown;
    } cases[] = {
        {"plain", app, "Clock"},
        {"escapes decoded", "[Desktop Entry]\nType=Application\nName=Clock\\sand\\sAlarms\nExec=c\n", "Clock and Alarms"},
        {"the unlocalized key", "[Desktop Entry]\nName[de]=Uhr\nName=Clock\nExec=c\n", "Clock"},
        {"in the entry's own group", "[Desktop Entry]\nExec=c\n[Desktop Action x]\nName=Other\n", ""},
        {"none", "[Desktop Entry]\nExec=c\n", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        writeTestFile(system() + "/clock.desktop", c.text);
        EXPECT_EQ(only().name, c.shown);
    }
}

// The id is the file name. A user file replaces the system file of the same id, even when it says
// nothing but Hidden=true; its exec is then empty. Between system folders, the earlier folder
// hides the later one.
TEST_F(Autostart, UserFilesHideSystemFilesOfTheSameId) {
    writeTestFile(system() + "/clock.desktop", app);
    writeTestFile(system() + "/mail.desktop", "[Desktop Entry]\nType=Application\nExec=mail\n");
    writeTestFile(laterSystem() + "/mail.desktop", "[Desktop Entry]\nType=Application\nExec=other-mail\n");
    writeTestFile(laterSystem() + "/late.desktop", "[Desktop Entry]\nType=Application\nExec=late\n");
    // A user file saying only Hidden=true takes the place of the whole entry.
    writeTestFile(user() + "/clock.desktop", "[Desktop Entry]\nHidden=true\n");
    // A damaged user file is passed over, so the system entry stays in view.
    writeTestFile(system() + "/notes.desktop", "[Desktop Entry]\nType=Application\nExec=notes\n");
    // This file has no group header, so it is treated as damaged and not read. notes.desktop is
    // therefore listed from the system folder.
    writeTestFile(user() + "/notes.desktop", "Exec=notes --broken\n");

    auto entries = readAutostartEntries(layout, {});
    std::vector<std::tuple<std::string, std::string, bool, bool, std::string>> seen;
    // The listing order is not relied on, so the tuples are sorted, which sorts them by id first.
    for (const auto& e : entries) seen.emplace_back(e.id, e.path, e.isUserScoped, e.isEnabled, e.exec);
    std::sort(seen.begin(), seen.end());
    EXPECT_EQ(seen, (decltype(seen){
                        {"clock.desktop", user() + "/clock.desktop", true, false, ""},
                        {"late.desktop", laterSystem() + "/late.desktop", false, true, "late"},
                        {"mail.desktop", system() + "/mail.desktop", false, true, "mail"},
                        {"notes.desktop", system() + "/notes.desktop", false, true, "notes"},
                    }));
}

// Of everything written here, only viewer.desktop qualifies. It is a link to a regular file and is
// reported under the link's own path. Skipped are dot-files, an upper-case extension, other
// extensions, the bare ".desktop" name, a file without a [Desktop Entry] group, a folder, a FIFO
// and a dangling link.
TEST_F(Autostart, OnlyVisibleReadableDesktopFilesAreListed) {
    std::filesystem::create_directories(tmp / "shared");
    writeTestFile(tmp / "shared/viewer.desktop",
                  "[Desktop Entry]\nType=Application\nExec=\"/opt/My Viewer/viewer\" --minimized %F\n");
    ASSERT_EQ(symlink((tmp / "shared/viewer.desktop").c_str(), (user() + "/viewer.desktop").c_str()), 0);
    for (const char* name : {".hidden.desktop", "upper.DESKTOP", "notes.txt", ".desktop", "nogroup.desktop"})
        writeTestFile(user() + "/" + name, std::string(name) == "nogroup.desktop" ? "[Other]\nExec=x\n" : app);
    std::filesystem::create_directories(user() + "/folder.desktop");
    // Opening a FIFO for reading blocks until a writer appears. The listing returning at all shows
    // the pipe is passed over.
    ASSERT_EQ(mkfifo((user() + "/pipe.desktop").c_str(), 0644), 0);
    ASSERT_EQ(symlink((tmp / "missing.desktop").c_str(), (user() + "/dangling.desktop").c_str()), 0);

    AutostartEntry entry = only();
    EXPECT_EQ(entry.id, "viewer.desktop");
    EXPECT_EQ(entry.path, user() + "/viewer.desktop");
    EXPECT_EQ(entry.name, "");
    // exec keeps the raw value, quotes and field code included. execArguments unquotes the words
    // and drops %F.
    EXPECT_EQ(entry.exec, "\"/opt/My Viewer/viewer\" --minimized %F");
    EXPECT_EQ(entry.execArguments, (Strings{"/opt/My Viewer/viewer", "--minimized"}));
    EXPECT_TRUE(entry.runsAtLoad);

    // A folder that is itself a link is not listed.
    std::filesystem::remove_all(system());
    std::filesystem::create_directories(tmp / "real-autostart");
    writeTestFile(tmp / "real-autostart/other.desktop", app);
    ASSERT_EQ(symlink((tmp / "real-autostart").c_str(), system().c_str()), 0);
    EXPECT_EQ(readAutostartEntries(layout, {}).size(), 1u);
}

// Here the layout comes from the environment. XDG_CONFIG_HOME moves the user's folder to
// tmp/config/autostart, so the fixture's home folder is not scanned. With XDG_CONFIG_DIRS unset,
// the system folder is root/etc/xdg/autostart, which is system(). The sort is by label in byte
// order, so "Z.desktop" comes before "a.desktop" and "b.desktop".
TEST_F(Autostart, ScanUsesTheEnvironmentAndSortsByLabel) {
    std::filesystem::create_directories(tmp / "config/autostart");
    writeTestFile(tmp / "config/autostart/b.desktop", app);
    writeTestFile(tmp / "config/autostart/Z.desktop", std::string(app) + "OnlyShowIn=KDE;\n");
    writeTestFile(system() + "/a.desktop", "[Desktop Entry]\nType=Link\nURL=x\n");
    writeTestFile(user() + "/ignored.desktop", app);  // not the configured folder
    ScopedEnvironmentVariable layoutKind("SPANWELL_LAYOUT", "linux");
    ScopedEnvironmentVariable root("SPANWELL_ROOT", tmp / "root");
    ScopedEnvironmentVariable config("XDG_CONFIG_HOME", tmp / "config");
    ScopedEnvironmentVariable dirs("XDG_CONFIG_DIRS", std::nullopt);
    ScopedEnvironmentVariable desktop("XDG_CURRENT_DESKTOP", "ubuntu:GNOME");
    // The system folders are placed under SPANWELL_ROOT, which is why a.desktop from system()
    // appears in the scan.
    Layout current = Layout::fromEnvironment(tmp / "home");

    // Each item carries the name its entry gives (none where it gives none).
    std::vector<std::tuple<std::string, std::string, bool, bool, bool, std::optional<std::string>>> seen;
    for (const auto& i : scanLoginItems(current))
        seen.emplace_back(i.label, i.url.path, i.runsAtLoad, i.isUserScoped, i.isEnabled, i.name);
    // Z.desktop is off because its OnlyShowIn=KDE excludes both "ubuntu" and "GNOME". a.desktop is
    // a Link, so it does not run at load, and it has no Name, which gives nullopt.
    EXPECT_EQ(seen, (decltype(seen){
                        {"Z.desktop", tmp / "config/autostart/Z.desktop", true, true, false, "Clock"},
                        {"a.desktop", system() + "/a.desktop", false, false, true, std::nullopt},
                        {"b.desktop", tmp / "config/autostart/b.desktop", true, true, true, "Clock"},
                    }));
    EXPECT_EQ(disabledLoginItemLabels(current), (std::set<std::string>{"Z.desktop"}));
}

TEST_F(Autostart, DisablingASystemEntryWritesTheUsersCopy) {
    // This removes the user's folder, so disabling must create it before writing the copy.
    std::filesystem::remove_all(tmp / "home/.config");
    const std::string systemText = "# shipped\n[Desktop Entry]\nType=Application\nExec=clock\n[Desktop Action a]\nExec=x\n";
    writeTestFile(system() + "/clock.desktop", systemText);
    struct stat before {};
    ASSERT_EQ(stat((system() + "/clock.desktop").c_str(), &before), 0);

    EXPECT_TRUE(setAutostartEntryEnabled(layout, {}, false, "clock.desktop"));
    EXPECT_EQ(readTestFile(user() + "/clock.desktop"),
              "# shipped\n[Desktop Entry]\nType=Application\nExec=clock\nHidden=true\n[Desktop Action a]\nExec=x\n");
    AutostartEntry entry = only();
    EXPECT_TRUE(entry.isUserScoped);
    EXPECT_FALSE(entry.isEnabled);
    EXPECT_TRUE(entry.runsAtLoad);

    EXPECT_TRUE(entry.overridesSystemEntry);

    // On again: the user's copy goes, and the system entry applies as shipped.
    EXPECT_TRUE(setAutostartEntryEnabled(layout, {}, true, "clock.desktop"));
    EXPECT_EQ(readTestFile(user() + "/clock.desktop"), std::nullopt);
    entry = only();
    EXPECT_TRUE(entry.isEnabled);
    EXPECT_FALSE(entry.isUserScoped);
    EXPECT_FALSE(entry.overridesSystemEntry);

    struct stat after {};
    ASSERT_EQ(stat((system() + "/clock.desktop").c_str(), &after), 0);
    EXPECT_EQ(readTestFile(system() + "/clock.desktop"), systemText);
    // An unchanged mtime shows the system file was never rewritten. The single-entry count shows
    // no temporary file was left in the system folder.
    EXPECT_EQ(after.st_mtim.tv_nsec, before.st_mtim.tv_nsec);
    EXPECT_EQ(after.st_mtim.tv_sec, before.st_mtim.tv_sec);
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(system()), {}), 1);
}

// A system entry is switched for this user alone, through the user's
// folder of the environment's configuration; it stays a system entry, and
// turning it on again takes away the user's file of that name and nothing else.
TEST_F(Autostart, ASystemEntryIsSwitchedForThisUserAndBackThroughItsOverride) {
    // Both config dirs are resolved under SPANWELL_ROOT, but only xdg-b holds clock.desktop. With
    // XDG_CURRENT_DESKTOP unset, no desktop filter applies.
    std::filesystem::create_directories(tmp / "config/autostart");
    std::filesystem::create_directories(tmp / "root/xdg-a/autostart");
    std::filesystem::create_directories(tmp / "root/xdg-b/autostart");
    const std::string shipped = std::string(app) + "Comment=shipped\n";
    writeTestFile(tmp / "root/xdg-b/autostart/clock.desktop", shipped);
    writeTestFile(tmp / "config/autostart/mine.desktop", app);
    ScopedEnvironmentVariable layoutKind("SPANWELL_LAYOUT", "linux");
    ScopedEnvironmentVariable root("SPANWELL_ROOT", tmp / "root");
    ScopedEnvironmentVariable config("XDG_CONFIG_HOME", tmp / "config");
    ScopedEnvironmentVariable dirs("XDG_CONFIG_DIRS", "/xdg-a:/xdg-b");
    ScopedEnvironmentVariable desktop("XDG_CURRENT_DESKTOP", std::nullopt);
    const Layout current = Layout::fromEnvironment(tmp / "home");
    const std::string override = tmp / "config/autostart/clock.desktop";

    using Seen = std::vector<std::tuple<std::string, bool, bool>>;  // label, user's own, on
    // Each call rescans, so every check sees the current files.
    const auto seen = [&] {
        Seen items;
        for (const auto& i : scanLoginItems(current)) items.emplace_back(i.label, i.isUserScoped, i.isEnabled);
        return items;
    };
    EXPECT_EQ(seen(), (Seen{{"clock.desktop", false, true}, {"mine.desktop", true, true}}));

    EXPECT_TRUE(setLoginItemEnabled(current, false, "clock.desktop"));
    // The override is a copy of the shipped text with Hidden=true appended. The entry keeps its
    // system label and scope.
    EXPECT_EQ(readTestFile(override), shipped + "Hidden=true\n");
    EXPECT_EQ(seen(), (Seen{{"clock.desktop", false, false}, {"mine.desktop", true, true}}));

    EXPECT_TRUE(setLoginItemEnabled(current, true, "clock.desktop"));
    EXPECT_EQ(readTestFile(override), std::nullopt);
    EXPECT_EQ(seen(), (Seen{{"clock.desktop", false, true}, {"mine.desktop", true, true}}));
    // Only that file went: the user's other entry and the shipped one are as they were.
    EXPECT_EQ(readTestFile(tmp / "config/autostart/mine.desktop"), app);
    EXPECT_EQ(readTestFile(tmp / "root/xdg-b/autostart/clock.desktop"), shipped);
    // Removing the override leaves the user's autostart folder in place.
    EXPECT_TRUE(std::filesystem::is_directory(tmp / "config/autostart"));
}

// In this table an empty system string means no system file, and nullopt means no user file. A
// switch whose state already matches writes nothing. Existing keys are edited in place, keeping
// their spacing and CRLF line ends, and a value such as 0 becomes true. A user file is removed
// only when the system entry alone would give the requested state. An entry shipped off therefore
// keeps a user file with both keys flipped. Enabling an entry excluded by OnlyShowIn fails, while
// disabling it succeeds without writing. A damaged user file makes the switch fail and stays as it
// was.
TEST_F(Autostart, SwitchingRewritesOnlyWhatItMust) {
    struct Case {
        const char* name;
        std::string system;                // empty: no system file
        std::optional<std::string> before; // the user's file; nothing: none
        bool enable;
        Strings desktops;
        bool succeeds;
        std::optional<std::string> after;  // the user's file afterwards
    } cases[] = {
        {"enabling what is enabled writes nothing", app, std::nullopt, true, {}, true, std::nullopt},
        {"disabling what is off writes nothing", std::string(app) + "X-GNOME-Autostart-enabled=false\n", std::nullopt,
         false, {}, true, std::nullopt},
        {"enabling an entry shipped off", std::string(app) + "X-GNOME-Autostart-enabled=false\n", std::nullopt, true,
         {}, true, std::string(app) + "X-GNOME-Autostart-enabled=true\n"},
        {"user file keeps comments, locales and line ends", "",
         "# mine\r\n[Desktop Entry]\r\nName[de]=Uhr\r\nExec=clock\r\nHidden = true\r\nX-GNOME-Autostart-enabled=0\r\n",
         true, {}, true,
         "# mine\r\n[Desktop Entry]\r\nName[de]=Uhr\r\nExec=clock\r\nHidden = false\r\nX-GNOME-Autostart-enabled=true\r\n"},
        {"user file disabled", app, "[Desktop Entry]\nExec=mine\n", false, {}, true,
         "[Desktop Entry]\nExec=mine\nHidden=true\n"},
        {"enabling a system entry the user turned off removes the user's file", app,
         std::string(app) + "Hidden=true\n", true, {}, true, std::nullopt},
        {"a system entry shipped off is turned on in the user's file", std::string(app) + "X-GNOME-Autostart-enabled=false\n",
         std::string(app) + "X-GNOME-Autostart-enabled=false\nHidden=true\n", true, {}, true,
         std::string(app) + "X-GNOME-Autostart-enabled=true\nHidden=false\n"},
        {"an entry for another desktop cannot be enabled", std::string(app) + "OnlyShowIn=KDE;\n", std::nullopt, true,
         {"GNOME"}, false, std::nullopt},
        {"an entry for another desktop can be hidden", std::string(app) + "OnlyShowIn=KDE;\n", std::nullopt, false,
         {"GNOME"}, true, std::nullopt},
        {"a damaged user file is never replaced", app, "Exec=broken\n[Desktop Entry]\n", false, {}, false,
         "Exec=broken\n[Desktop Entry]\n"},
        {"no such entry", "", std::nullopt, false, {}, false, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Clearing both files each round keeps one case from leaking into the next.
        // std::filesystem::remove returns false rather than throwing when the file is absent.
        std::filesystem::remove(system() + "/clock.desktop");
        std::filesystem::remove(user() + "/clock.desktop");
        if (!c.system.empty()) writeTestFile(system() + "/clock.desktop", c.system);
        if (c.before) writeTestFile(user() + "/clock.desktop", *c.before);
        EXPECT_EQ(setAutostartEntryEnabled(layout, c.desktops, c.enable, "clock.desktop"), c.succeeds);
        EXPECT_EQ(readTestFile(user() + "/clock.desktop"), c.after);
        // The system file is never changed, whatever the case.
        if (!c.system.empty()) {
            EXPECT_EQ(readTestFile(system() + "/clock.desktop"), c.system);
        }
    }
}

// These ids are refused: empty, no extension, the bare extension, a leading dot, a path component,
// and an upper-case extension. "../escape.desktop" would reach a real file beside the system
// folder if it were joined as given.
TEST_F(Autostart, SwitchingRefusesBadIdsAndReportsFailedWrites) {
    writeTestFile(system() + "/clock.desktop", app);
    writeTestFile(tmp / "root/etc/xdg/escape.desktop", app);
    for (const char* id : {"", "clock", ".desktop", ".clock.desktop", "../escape.desktop", "a/clock.desktop",
                           "clock.DESKTOP"})
        EXPECT_FALSE(setAutostartEntryEnabled(layout, {}, false, id)) << id;
    // An empty user folder shows that no refused id produced a write.
    EXPECT_TRUE(std::filesystem::is_empty(user()));

    // The user's file is a link: the link is replaced, its target left alone.
    writeTestFile(tmp / "target.desktop", app);
    ASSERT_EQ(symlink((tmp / "target.desktop").c_str(), (user() + "/clock.desktop").c_str()), 0);
    EXPECT_TRUE(setAutostartEntryEnabled(layout, {}, false, "clock.desktop"));
    // The link is replaced by a regular file holding the edited copy. The target's contents stay
    // as they were.
    EXPECT_FALSE(std::filesystem::is_symlink(user() + "/clock.desktop"));
    EXPECT_EQ(readTestFile(user() + "/clock.desktop"), std::string(app) + "Hidden=true\n");
    EXPECT_EQ(readTestFile(tmp / "target.desktop"), app);

    // A user folder that may not be written: the switch fails and nothing changes.
    // Root writes anywhere, so this runs as an unprivileged user.
    std::filesystem::remove(user() + "/clock.desktop");
    // The folder above is opened to others so the unprivileged child can reach the user folder.
    // 0555 lets that folder be listed but not written.
    ASSERT_EQ(chmod(tmp.path().c_str(), 0755), 0);
    ASSERT_EQ(chmod(user().c_str(), 0555), 0);
    // The child returns 1 if the switch wrongly succeeded and 2 if the system entry no longer
    // lists as the only one. It returns 0 when both checks hold.
    int status = fx::runUnprivileged([&] {
        if (setAutostartEntryEnabled(layout, {}, false, "clock.desktop")) return 1;
        return readAutostartEntries(layout, {}).size() == 1 ? 0 : 2;
    });
    // Write access is restored before the checks, so the rest of the test and teardown can remove
    // the folder.
    chmod(user().c_str(), 0755);
    EXPECT_EQ(status, 0);
    EXPECT_TRUE(std::filesystem::is_empty(user()));
}

// The user's folder may be a link: to a folder the user owns it is the
// user's folder for listing and switching alike; any other link is neither
// listed nor written, and switching through it fails.
TEST_F(Autostart, AUserFolderThatIsALinkIsListedAndWrittenAlike) {
    writeTestFile(system() + "/clock.desktop", app);
    const std::string elsewhere = tmp / "elsewhere";
    // For a non-root run, the "someone else's" case chowns to the process's own uid and so is
    // expected to be usable. Only root can give the folder to another uid, and then the link must
    // be refused.
    struct Case {
        const char* name;
        std::string target;
        bool folder;        // the target is made a folder holding mine.desktop
        uid_t owner;        // of that folder
        bool usable;
    } cases[] = {
        {"a link to the user's folder", elsewhere, true, geteuid(), true},
        {"a link to someone else's folder", elsewhere, true, geteuid() == 0 ? 65534 : geteuid(), geteuid() != 0},
        {"a link to nothing", elsewhere, false, 0, false},
        {"a link to a file", tmp / "root/etc/xdg/escape.desktop", false, 0, false},
    };
    writeTestFile(tmp / "root/etc/xdg/escape.desktop", app);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // remove_all removes a link without following it, so the previous round's target survives
        // until the next line removes it.
        std::filesystem::remove_all(user());
        std::filesystem::remove_all(elsewhere);
        if (c.folder) {
            std::filesystem::create_directories(elsewhere);
            writeTestFile(elsewhere + "/mine.desktop", app);
            // A gid of -1 leaves the folder's group unchanged.
            ASSERT_EQ(chown(elsewhere.c_str(), c.owner, static_cast<gid_t>(-1)), 0);
        }
        ASSERT_EQ(symlink(c.target.c_str(), user().c_str()), 0);

        // Listing order within a folder is the file system's: compared as sets.
        std::set<std::tuple<std::string, bool, bool>> before, after;
        for (const auto& e : readAutostartEntries(layout, {})) before.emplace(e.id, e.isUserScoped, e.isEnabled);
        EXPECT_EQ(setAutostartEntryEnabled(layout, {}, false, "clock.desktop"), c.usable);
        for (const auto& e : readAutostartEntries(layout, {})) after.emplace(e.id, e.isUserScoped, e.isEnabled);
        // The user folder stays a link in every case, so a permitted write went into the target
        // folder rather than replacing the link.
        EXPECT_TRUE(std::filesystem::is_symlink(user()));
        if (c.usable) {
            EXPECT_EQ(before, (decltype(before){{"mine.desktop", true, true}, {"clock.desktop", false, true}}));
            // After disabling, clock.desktop is listed from the linked folder as the user's own
            // entry, switched off.
            EXPECT_EQ(after, (decltype(after){{"mine.desktop", true, true}, {"clock.desktop", true, false}}));
            EXPECT_EQ(readTestFile(elsewhere + "/clock.desktop"), std::string(app) + "Hidden=true\n");
        } else {
            // A refused link hides mine.desktop too, leaving only the system entry. Nothing is
            // written into the target, and the file reached through the link is untouched.
            EXPECT_EQ(before, (decltype(before){{"clock.desktop", false, true}}));
            EXPECT_EQ(after, before);
            EXPECT_EQ(readTestFile(elsewhere + "/clock.desktop"), std::nullopt);
            EXPECT_EQ(readTestFile(tmp / "root/etc/xdg/escape.desktop"), app);
        }
    }
}

// The variable is split on colons and empty parts are dropped, so ":KDE::" gives just KDE. An
// unset variable and an empty one both give no names.
TEST_F(Autostart, CurrentDesktopNamesSplitTheVariable) {
    struct Case {
        std::optional<std::string> value;
        Strings names;
    } cases[] = {
        {std::nullopt, {}}, {"", {}}, {"GNOME", {"GNOME"}}, {"ubuntu:GNOME", {"ubuntu", "GNOME"}}, {":KDE::", {"KDE"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::spanwell::testing::tableRowName(c, cases));
        ScopedEnvironmentVariable desktop("XDG_CURRENT_DESKTOP", c.value);
        // The streamed value labels a failure, with "(unset)" standing for nullopt.
        EXPECT_EQ(currentDesktopNames(), c.names) << c.value.value_or("(unset)");
    }
}
