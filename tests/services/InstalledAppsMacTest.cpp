// Application bundles under the mac layout, rooted in a temporary folder.
#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>
#include <unordered_set>
#include <utility>
#include <vector>

#include "platform/BinaryPlistSupport.h"
#include "scan/Catalogue.h"
#include "scan/DirectoryReader.h"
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

// Wraps a value as an XML string element for infoPlist, so s("2.1") becomes
// "<string>2.1</string>".
std::string s(const std::string& value) { return "<string>" + value + "</string>"; }

// An XML Info.plist with the given keys and raw XML values.
std::string infoPlist(const std::vector<std::pair<std::string, std::string>>& entries) {
    // Keys and values go in verbatim, so a case can put an integer, true or real element where a
    // string is expected, or pass text that is already escaped, such as "&amp;".
    std::string body;
    for (const auto& [key, value] : entries) body += "\t<key>" + key + "</key>\n\t" + value + "\n";
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\">\n<dict>\n" + body + "</dict>\n</plist>\n";
}

// Members are initialized in declaration order, so temp must come first: home and root are built
// from it, and layout and the three folders are built from home and root.
struct MacWorld {
    TemporaryFolder temp;
    std::string home = temp / "home";
    std::string root = temp / "root";
    // The scan finds the system applications under root and the user applications and Library
    // under home. The other members follow these positions, so they must change along with this
    // call.
    Layout layout = Layout::mac(home, root);
    std::string systemApps = root + "/Applications";
    std::string userApps = home + "/Applications";
    std::string library = home + "/Library";

    // Both application folders exist from the start, so an empty world scans as empty. One test
    // later deletes systemApps to see a folder that cannot be listed.
    MacWorld() {
        fs::create_directories(systemApps);
        fs::create_directories(userApps);
    }

    // A bundle with an executable of `bytes` and, unless empty, this Info.plist.
    std::string bundle(const std::string& folder, const std::string& name, const std::string& info,
                       int64_t bytes = 8192) {
        // The executable at Contents/MacOS/main makes the bundle measure at least `bytes`. An
        // empty `info` leaves out the Info.plist, which is how tests build a bundle with no
        // identifier or name.
        const std::string path = folder + "/" + name;
        sizedFile(path + "/Contents/MacOS/main", bytes);
        if (!info.empty()) writeFixtureFile(path + "/Contents/Info.plist", info);
        return path;
    }

    // Always places the bundle in systemApps with only CFBundleIdentifier. A name with a slash,
    // such as "Utilities/Terminal", puts it in a subfolder.
    std::string app(const std::string& name, const std::string& id, int64_t bytes = 8192) {
        return bundle(systemApps, name + ".app", infoPlist({{"CFBundleIdentifier", s(id)}}), bytes);
    }

    // Passes the agent list explicitly even when it is empty, unlike the two-argument call in the
    // launch-agent test.
    std::vector<InstalledApp> scan(const SizeIndex& index = {}, const std::vector<AgentSource>& agents = {}) const {
        return scanInstalledApps(index, layout, agents);
    }
};

}  // namespace

TEST(InstalledAppsMac, ListsOnlyDirectBundleEntriesOfBothFolders) {
    MacWorld w;
    w.app("Editor", "com.example.Editor", 65536);
    w.bundle(w.userApps, "Mine.app", "");
    w.app("Utilities/Terminal", "com.example.Terminal");  // in a subfolder
    w.app(".Hidden", "com.example.Hidden");
    w.app("Shouty", "com.example.Shouty");
    fs::rename(w.systemApps + "/Shouty.app", w.systemApps + "/Shouty.App");  // extension is exactly "app"
    sizedFile(w.systemApps + "/NotAnApp/payload", 8192);
    fs::create_directory_symlink(w.systemApps + "/Editor.app", w.systemApps + "/Link.app");
    sizedFile(w.systemApps + "/Plain.app", 8192);  // a file: no bundle, and it measures 0
    fs::create_directories(w.systemApps + "/Empty.app");

    // Mine is listed with no Info.plist and takes its name from the file name. Editor comes first
    // as the larger system bundle.
    EXPECT_EQ(names(w.scan()), (std::vector<std::string>{"Editor", "Mine"}));

    // A folder that cannot be listed contributes nothing.
    fs::remove_all(w.systemApps);
    // With systemApps gone, the scan does not fail, and the user folder still yields Mine.
    EXPECT_EQ(names(w.scan()), (std::vector<std::string>{"Mine"}));
}

TEST(InstalledAppsMac, NameIdAndVersionComeFromTheInfoPlist) {
    struct Case {
        std::string title;
        std::string bundleName;
        std::string info;               // written at `where`; empty: no Info.plist
        std::string where = "Contents/Info.plist";
        AppIdentity expected;
    };
    // In every row the fourth AppIdentity field stays empty. The name falls back from display name
    // to bundle name to the file name without ".app", and any unreadable plist falls back the same
    // way.
    const Case cases[] = {
        {"display name first", "A.app",
         infoPlist({{"CFBundleIdentifier", s("com.example.a")}, {"CFBundleName", s("Name")},
                    {"CFBundleDisplayName", s("Display &amp; Co")}, {"CFBundleShortVersionString", s("2.1")}}),
         "Contents/Info.plist", {"com.example.a", "Display & Co", "2.1", ""}},
        {"bundle name without display name", "B.app", infoPlist({{"CFBundleName", s("Bee")}}), "Contents/Info.plist",
         {"", "Bee", "", ""}},
        {"neither: the file name without .app", "My.Editor.app", infoPlist({{"CFBundleIdentifier", s("x.y")}}),
         "Contents/Info.plist", {"x.y", "My.Editor", "", ""}},
        {"values that are not strings are ignored", "C.app",
         infoPlist({{"CFBundleIdentifier", "<integer>3</integer>"}, {"CFBundleDisplayName", "<true/>"},
                    {"CFBundleName", s("Sea")}, {"CFBundleShortVersionString", "<real>2.0</real>"}}),
         "Contents/Info.plist", {"", "Sea", "", ""}},
        {"a bundle without Contents keeps Info.plist at its top", "D.app",
         infoPlist({{"CFBundleIdentifier", s("org.d")}, {"CFBundleName", s("Dee")}}), "Info.plist",
         {"org.d", "Dee", "", ""}},
        {"truncated", "E.app", infoPlist({{"CFBundleName", s("Eee")}}).substr(0, 60), "Contents/Info.plist",
         {"", "E", "", ""}},
        {"not a dictionary", "F.app", "<plist><array><string>x</string></array></plist>", "Contents/Info.plist",
         {"", "F", "", ""}},
        {"garbage", "G.app", std::string("\x00\xff\x01 plist", 9), "Contents/Info.plist", {"", "G", "", ""}},
        {"damaged binary", "H.app", "bplist00\x00\x01\x02", "Contents/Info.plist", {"", "H", "", ""}},
        {"no Info.plist", "I.app", "", "Contents/Info.plist", {"", "I", "", ""}},
    };
    // Each row gets a fresh MacWorld, so files from one case cannot leak into the next.
    // SCOPED_TRACE labels any failure with its row.
    for (const auto& c : cases) {
        SCOPED_TRACE(::spanwell::testing::tableRowName(c, cases));
        MacWorld w;
        const std::string path = w.bundle(w.systemApps, c.bundleName, "");
        // For the flat form, Contents is removed and a top-level file keeps the bundle non-empty.
        // The Info.plist is then written beside it.
        if (!c.where.starts_with("Contents/")) {
            fs::remove_all(path + "/Contents");
            sizedFile(path + "/main", 4096);
        }
        if (!c.info.empty()) writeFixtureFile(path + "/" + c.where, c.info);
        EXPECT_EQ(readAppIdentity(path, w.layout), c.expected) << c.title;
    }

    // A binary plist is encoded from a dict and written as Info.plist. The iterator-range string
    // copy keeps any NUL bytes in the encoding.
    MacWorld w;
    // The binary form.
    const bplist::Value info{bplist::Value::Dict{{"CFBundleIdentifier", bplist::Value{std::string("com.bin")}},
                                                 {"CFBundleName", bplist::Value{std::string("Binary")}},
                                                 {"CFBundleShortVersionString", bplist::Value{std::string("9")}}}};
    const auto bytes = bplist::encodeValue(info);
    const std::string binary = w.bundle(w.systemApps, "Bin.app", std::string(bytes.begin(), bytes.end()));
    EXPECT_EQ(readAppIdentity(binary, w.layout), (AppIdentity{"com.bin", "Binary", "9", ""}));

    // Links are not followed: neither a linked Contents folder nor a linked Info.plist.
    const std::string elsewhere = w.temp / "elsewhere";
    writeFixtureFile(elsewhere + "/Contents/Info.plist", infoPlist({{"CFBundleName", s("Elsewhere")}}));
    // This is the same path as systemApps + "/J.app". Its Contents is a directory symlink, so the
    // identity falls back to the name "J".
    const std::string linkedContents = w.temp / "root/Applications/J.app";
    fs::create_directories(linkedContents);
    fs::create_directory_symlink(elsewhere + "/Contents", linkedContents + "/Contents");
    EXPECT_EQ(readAppIdentity(linkedContents, w.layout), (AppIdentity{"", "J", "", ""}));
    // K.app is a real bundle without an Info.plist; only the plist itself is a link. The expected
    // name "K" shows the link is not read.
    const std::string linkedInfo = w.bundle(w.systemApps, "K.app", "");
    fs::create_symlink(elsewhere + "/Contents/Info.plist", linkedInfo + "/Contents/Info.plist");
    EXPECT_EQ(readAppIdentity(linkedInfo, w.layout), (AppIdentity{"", "K", "", ""}));
}

TEST(InstalledAppsMac, SizesComeFromTheIndexElseAreMeasured) {
    MacWorld w;
    const std::string editor = w.app("Editor", "com.example.Editor", 65536);
    // The result is at least the 65536-byte executable, which the assertion below checks as
    // greater than 65535.
    const int64_t measured = measureDirectory(editor);
    ASSERT_GT(measured, 65536 - 1);
    const std::string id = "com.example.Editor";
    // Containers, Caches and Saved Application State count as support. The Preferences plist does
    // not, so it adds nothing to supportBytes.
    const int64_t containers = sizedFile(w.library + "/Containers/" + id + "/Data/blob", 16384);
    sizedFile(w.library + "/Caches/" + id + "/cache.db", 16384);  // the index holds another size for it
    const int64_t savedState = sizedFile(w.library + "/Saved Application State/" + id + ".savedState/window", 4096);
    sizedFile(w.library + "/Preferences/" + id + ".plist", 4096);  // a leftover, but no support file

    // The index replaces measurement per path. The bundle reports 123456, and Caches reports 5000
    // instead of its 16384 bytes, while Containers and savedState are still measured.
    const SizeIndex index{{editor, 123456}, {w.library + "/Caches/" + id, 5000}};
    auto apps = w.scan(index);
    ASSERT_EQ(apps.size(), 1u);
    EXPECT_EQ(apps[0].url.path, editor);
    EXPECT_EQ(apps[0].bytes, 123456);
    // The free function gives the same support total as the scan, for example containers + 5000 +
    // savedState.
    EXPECT_EQ(apps[0].supportBytes, containers + 5000 + savedState);
    EXPECT_EQ(supportBytes(id, index, w.layout), containers + 5000 + savedState);

    // With no index, both the bundle and the Caches folder are measured, so Caches contributes its
    // real 16384.
    apps = w.scan();
    ASSERT_EQ(apps.size(), 1u);
    EXPECT_EQ(apps[0].bytes, measured);
    EXPECT_EQ(apps[0].supportBytes, containers + 16384 + savedState);

    // An index entry of 0 hides the application even though the bundle is not empty.
    EXPECT_TRUE(w.scan({{editor, 0}}).empty());
    EXPECT_TRUE(w.scan({{editor, -5}}).empty());
}

// Zed, Yak, Xen and Alpha each total 1000. Big's 999 plus 4096 support bytes makes 5095, so it
// leads. The ties follow system folder then user folder, and within a folder the order
// readDirectory returns, not alphabetical order.
TEST(InstalledAppsMac, EqualTotalsKeepFolderThenListingOrder) {
    MacWorld w;
    SizeIndex index;
    for (const char* name : {"Zed", "Yak", "Xen"}) index[w.app(name, std::string("org.") + name)] = 1000;
    index[w.bundle(w.userApps, "Alpha.app", "")] = 1000;
    index[w.app("Big", "org.big")] = 999;
    sizedFile(w.library + "/Caches/org.big/c", 4096);  // support bytes put it ahead

    std::vector<std::string> expected{"Big"};
    // The expected order is taken from readDirectory itself, dropping the four characters of
    // ".app". This keeps the test valid whatever order the file system lists in.
    for (const auto& child : readDirectory(w.systemApps, noAccessDates).children)
        if (child.name != "Big.app") expected.push_back(child.name.substr(0, child.name.size() - 4));
    expected.push_back("Alpha");
    EXPECT_EQ(names(w.scan(index)), expected);
}

TEST(InstalledAppsMac, LastOpenedIsTheAccessDateOfTheBundle) {
    MacWorld w;
    const std::string editor = w.app("Editor", "com.example.Editor");
    // lastOpened must equal the first time passed, 1700000000, not the second.
    times(editor, 1700000000, 1600000000);
    auto apps = w.scan();
    ASSERT_EQ(apps.size(), 1u);
    EXPECT_EQ(apps[0].lastOpened, Date::fromUnix(1700000000));
    EXPECT_EQ(apps[0].version, "");
    // A missing path yields no date rather than an error.
    EXPECT_EQ(lastOpenedDate(w.temp / "missing", true), std::nullopt);
}

TEST(InstalledAppsMac, BackgroundAgentsShareTheVendorPrefix) {
    struct Case {
        std::string id, prefix;
    };
    // The prefix is the first two non-empty dot components. "com..example.app" and ".com.example"
    // both give "com.example", a single component such as "Editor" stays whole, and all-dot or
    // empty input gives "".
    const Case prefixes[] = {{"com.example.Editor", "com.example"}, {"Editor", "Editor"},
                             {"com..example.app", "com.example"}, {".com.example", "com.example"},
                             {"...", ""},                          {"", ""}};
    for (const auto& c : prefixes) EXPECT_EQ(vendorPrefix(c.id), c.prefix) << c.id;

    MacWorld w;
    w.app("Editor", "com.example.Editor", 16384);
    w.app("Solo", "Solo", 8192);
    w.app("Dots", "...", 4096);
    w.bundle(w.systemApps, "NoId.app", infoPlist({{"CFBundleName", s("NoId")}}), 4096);
    // Editor (prefix "com.example") claims com.example.helper, com.examples.agent and com.example.
    // Solo claims Solo.agent. Nothing claims org.other.agent or the empty label.
    const std::vector<AgentSource> agents{{"com.example.helper", {}}, {"com.examples.agent", {}},
                                          {"org.other.agent", {}},    {"com.example", {}},
                                          {"Solo.agent", {}},         {"", {}}};
    const auto apps = w.scan({}, agents);
    // The order follows the bundle sizes of 16384, 8192 and 4096, with Dots and NoId tied at 4096.
    ASSERT_EQ(names(apps), (std::vector<std::string>{"Editor", "Solo", "Dots", "NoId"}));
    EXPECT_EQ(apps[0].backgroundAgents, 3);  // a plain text prefix: com.examples matches too
    EXPECT_EQ(apps[1].backgroundAgents, 1);
    EXPECT_EQ(apps[2].backgroundAgents, 0);  // an empty prefix claims nothing
    EXPECT_EQ(apps[3].backgroundAgents, 0);
}

TEST(InstalledAppsMac, LeftoversInTheirOrder) {
    MacWorld w;
    const std::string id = "com.example.Editor";
    const std::string editor = w.app("Editor", id);
    const std::string lib = w.library + "/";
    // With nothing in Library, the only leftover is the bundle itself.
    EXPECT_EQ(paths(leftoverURLs(FileURL(editor), w.layout)), (std::vector<std::string>{editor}));

    writeFixtureFile(lib + "Preferences/" + id + ".plist", "x");
    // Leftovers are listed only once they exist on disk; writing the Preferences plist makes it
    // appear.
    EXPECT_EQ(paths(leftoverURLs(FileURL(editor), w.layout)),
              (std::vector<std::string>{editor, lib + "Preferences/" + id + ".plist"}));

    for (const char* place : {"Containers/", "Group Containers/", "Caches/", "Application Support/", "Preferences/",
                              "Logs/"})
        fs::create_directories(lib + place + id);
    // The order is fixed and does not follow creation order. The Preferences plist comes right
    // after Containers, while the Preferences folder of the same id comes later, just before Logs.
    EXPECT_EQ(paths(leftoverURLs(FileURL(editor), w.layout)),
              (std::vector<std::string>{editor, lib + "Containers/" + id, lib + "Preferences/" + id + ".plist",
                                        lib + "Group Containers/" + id, lib + "Caches/" + id,
                                        lib + "Application Support/" + id, lib + "Preferences/" + id,
                                        lib + "Logs/" + id}));

    // No identifier, or no bundle at all: only the application itself.
    const std::string noId = w.bundle(w.systemApps, "NoId.app", infoPlist({{"CFBundleName", s("NoId")}}));
    // A bundle whose plist has no identifier, or a path with no bundle at all, gives only its own
    // URL.
    EXPECT_EQ(paths(leftoverURLs(FileURL(noId), w.layout)), (std::vector<std::string>{noId}));
    EXPECT_EQ(paths(leftoverURLs(FileURL(w.temp / "gone.app"), w.layout)),
              (std::vector<std::string>{w.temp / "gone.app"}));
}

// An identifier that would name a Library folder itself, or one outside it,
// names no place: no support bytes, no leftovers, nothing to index.
TEST(InstalledAppsMac, HostileIdentifiersNameNoPlace) {
    // Each id is stored verbatim, but none may become a path component. Some would name a place
    // folder itself, some would climb out, and some contain a separator or a space.
    const std::string hostile[] = {"", ".", "..", "a/../b", "../Documents", "..%2F", "com.my app", "/"};
    for (const auto& id : hostile) {
        MacWorld w;
        const std::string lib = w.library + "/";
        // Every place holds "a" and "b", so "a/../b" would name something.
        for (const char* place : {"Containers/", "Group Containers/", "Caches/", "Application Support/",
                                  "Preferences/", "Logs/", "Saved Application State/"}) {
            sizedFile(lib + place + "a/x", 4096);
            sizedFile(lib + place + "b/x", 4096);
        }
        // A file outside the support places, which "../Documents" would reach if the id were
        // joined as a path.
        sizedFile(lib + "Documents/secret", 4096);
        const std::string app = w.app("Hostile", id);
        // This checks that the hostile value really is the identifier, so the assertions below
        // test filtering rather than a failed plist read.
        ASSERT_EQ(readAppIdentity(app, w.layout)->id, id);

        EXPECT_EQ(paths(leftoverURLs(FileURL(app), w.layout)), (std::vector<std::string>{app})) << id;
        EXPECT_EQ(supportBytes(id, {}, w.layout), 0) << id;
        // Even with an agent present and an unusable id, the app is still listed, with zero
        // support bytes.
        auto apps = w.scan({}, {{"com.example.agent", {}}});
        ASSERT_EQ(apps.size(), 1u) << id;
        EXPECT_EQ(apps[0].supportBytes, 0) << id;
        // Only the bundle path is indexed; none of the per-id places are.
        EXPECT_EQ(appSupportIndexPaths(w.layout), (std::unordered_set<std::string>{app})) << id;
    }
}

// Paths are named whether or not they exist; none of the Library places are created here.
// Preferences and Logs are left out. Deep.app is nested and is not listed, while NoId.app, which
// has no plist, is.
TEST(InstalledAppsMac, SupportIndexPathsNameEveryBundleAndItsSupportPlaces) {
    MacWorld w;
    const std::string editor = w.app("Editor", "com.example.Editor");
    const std::string noId = w.bundle(w.userApps, "NoId.app", "");
    sizedFile(w.systemApps + "/Utilities/Deep.app/Contents/MacOS/main", 4096);
    const std::string lib = w.library + "/";
    const std::string id = "com.example.Editor";
    EXPECT_EQ(appSupportIndexPaths(w.layout),
              (std::unordered_set<std::string>{editor, noId, lib + "Containers/" + id, lib + "Group Containers/" + id,
                                               lib + "Caches/" + id, lib + "Application Support/" + id,
                                               lib + "Saved Application State/" + id + ".savedState"}));
}

// The agents are the launch agents and daemons of the three folders, read
// once; with no service-manager tool every file still counts.
TEST(InstalledAppsMac, AgentsAreReadFromTheLaunchAgentFolders) {
    // Launch files sit in the user LaunchAgents folder and in root's LaunchAgents and
    // LaunchDaemons folders.
    MacWorld w;
    w.app("Editor", "com.example.Editor");
    auto agent = [](const std::string& label) {
        return infoPlist({{"Label", s(label)}, {"RunAtLoad", "<true/>"}});
    };
    writeFixtureFile(w.library + "/LaunchAgents/a.plist", agent("com.example.helper"));
    writeFixtureFile(w.root + "/Library/LaunchAgents/b.plist", agent("com.example.updater"));
    writeFixtureFile(w.root + "/Library/LaunchDaemons/c.plist", agent("com.other.daemon"));
    // With no Label, the agent takes its name from the file name.
    writeFixtureFile(w.root + "/Library/LaunchDaemons/com.example.unlabelled.plist", infoPlist({}));  // named by its file
    writeFixtureFile(w.library + "/LaunchAgents/damaged.plist", "<plist><dict><key>Label</key>");
    // Leaving out the agent list makes the scan read the launch folders. The three matches for
    // com.example are the helper, the updater and the unlabelled daemon.
    const auto apps = scanInstalledApps({}, w.layout);
    ASSERT_EQ(apps.size(), 1u);
    EXPECT_EQ(apps[0].backgroundAgents, 3);
}
