/*
 * Tests buildCleanupPlan, which turns a ScanResult, duplicate groups, a Layout and a fixed `now`
 * into plan lines. Each line has a name, detail, bytes, risk and action. The helpers build
 * synthetic catalogue rows and duplicate groups, and a Home gives linux and mac layouts over one
 * temporary folder. The tests check that lines come in a fixed order: developer caches,
 * application and browser caches, local snapshots, the Trash, unused apps, then duplicates. Lines
 * that free nothing are dropped, except the snapshot line. Ids are fresh on every build.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "scan/Catalogue.h"
#include "support/AppFixtures.h"
#include "support/FileFixtures.h"
#include "services/CleanupPlan.h"
#include "services/InstalledApps.h"

using namespace spanwell;
using namespace spanwell::testing;
using spanwell::testing::TemporaryFolder;

namespace {

// One fixed instant, so app ages are measured against it: an app opened 200 days before counts as
// unused, and one opened a day before does not.
constexpr Date now{800'000'000};

// Collecting the names in plan order lets one ASSERT_EQ check both which lines exist and their
// order.
std::vector<std::string> names(const std::vector<PlanItem>& plan) {
    std::vector<std::string> out;
    for (const PlanItem& item : plan) out.push_back(item.name);
    return out;
}

// Only for lines whose action is DeleteContents or Trash; std::get throws bad_variant_access on
// any other alternative, such as thinSnapshots.
const std::vector<FileURL>& urlsOf(const PlanItem& item) {
    if (auto* contents = std::get_if<PlanAction::DeleteContents>(&item.action.value)) return contents->urls;
    return std::get<PlanAction::Trash>(item.action.value).urls;
}

// One temporary row per catalogue row of `layout`, in table order, with
// `bytesOf(i)` bytes and one folder each.
std::vector<TempItem> catalogueRows(const Layout& layout, int64_t (*bytesOf)(size_t)) {
    // Row i gets the path /c/i, so the folders a line takes show which table rows it took.
    std::vector<TempItem> rows;
    for (size_t i = 0; i < layout.catalogue.size(); ++i)
        rows.push_back({layout.catalogue[i].name, {FileURL("/c/" + std::to_string(i))}, bytesOf(i), ""});
    return rows;
}

// Copy i lies at /d/<id><i>. For example, group("a", 10'000'000, {true, false, false}) keeps /d/a0
// and leaves /d/a1 and /d/a2 to be freed.
DuplicateGroup group(const std::string& id, int64_t each, std::vector<bool> keepers) {
    DuplicateGroup g{id, id, each, {}};
    for (size_t i = 0; i < keepers.size(); ++i)
        g.copies.push_back({FileURL("/d/" + id + std::to_string(i)), Date{}, keepers[i]});
    return g;
}

// The root prefix keeps the machine's own commands and desktop entries out
// of the linux layout.
struct Home {
    // Members initialise in declaration order, so temp must come first: home and both layouts are
    // built from its paths.
    TemporaryFolder temp;
    std::string home = temp / "home";
    Layout linux = Layout::linux(home, temp / "root");
    Layout mac = Layout::mac(home, temp / "root");
};

}  // namespace

TEST(CleanupPlan, EmptyScanGivesEmptyPlan) {
    Home h;
    // With no snapshots, no trashBytes, no apps and no groups, not even the snapshot line appears.
    EXPECT_TRUE(buildCleanupPlan(ScanResult{}, {}, h.linux, now).empty());
}

TEST(CleanupPlan, CatalogueRowsSplitIntoDeveloperAndOtherCaches) {
    Home h;
    ScanResult scan;
    // Row i gets 1000 shifted left by i bytes, so each row has its own power of two and a sum
    // names its rows exactly: 139000 is 1000 + 2000 + 8000 + 128000, rows 0, 1, 3 and 7.
    scan.temporaryItems = catalogueRows(h.mac, [](size_t i) { return int64_t(1000) << i; });
    const auto plan = buildCleanupPlan(scan, {}, h.mac, now);
    ASSERT_EQ(names(plan), (std::vector<std::string>{"Developer caches and derived data",
                                                     "Application and browser caches"}));

    // Table rows 0, 1, 3 and 7 are the developer ones; "Test simulator devices"
    // (row 2) has a lower-case s; the last row is the Trash, which neither takes.
    EXPECT_EQ(plan[0].detail, "Xcode derived data, iOS Simulator runtimes and devices, "
                              "Xcode archives and device support, Swift Package Manager cache");
    EXPECT_EQ(plan[0].bytes, 1000 + 2000 + 8000 + 128000);
    EXPECT_EQ(paths(urlsOf(plan[0])), (std::vector<std::string>{"/c/0", "/c/1", "/c/3", "/c/7"}));
    EXPECT_EQ(plan[0].risk, CleanupRisk::safe);

    // Only four names, but every other row's bytes and folders.
    EXPECT_EQ(plan[1].detail,
              "Test simulator devices, Docker images and volumes, npm, yarn and pnpm caches, Homebrew downloads");
    // Row 14, the last of the 15, is the Trash and is missing from this list.
    const std::vector<size_t> others = {2, 4, 5, 6, 8, 9, 10, 11, 12, 13};
    // Guards the index list above: if the table gains or loses a row, the list no longer matches
    // it.
    ASSERT_EQ(h.mac.catalogue.size(), 15u);
    int64_t otherBytes = 0;
    std::vector<std::string> otherFolders;
    for (size_t i : others) {
        otherBytes += int64_t(1000) << i;
        otherFolders.push_back("/c/" + std::to_string(i));
    }
    EXPECT_EQ(plan[1].bytes, otherBytes);
    EXPECT_EQ(paths(urlsOf(plan[1])), otherFolders);
    EXPECT_TRUE(std::holds_alternative<PlanAction::DeleteContents>(plan[1].action.value));
    EXPECT_EQ(plan[1].risk, CleanupRisk::safe);
}

TEST(CleanupPlan, CacheLinesFollowTheScanOrderAndDropWhenEmpty) {
    Home h;
    ScanResult scan;
    scan.temporaryItems = {
        {"Browser caches", {FileURL("/b1"), FileURL("/b2")}, 500, ""},
        {"Swift Package Manager cache", {FileURL("/s")}, 0, ""},
        {"Application caches", {FileURL("/a")}, 300, ""},
        {"Trash", {FileURL("/t")}, 9000, ""},
    };
    // The Swift Package Manager row measures 0 bytes, so the developer line frees nothing and is
    // dropped; the 9000-byte Trash row joins no cache line.
    auto plan = buildCleanupPlan(scan, {}, h.linux, now);
    // The developer line frees nothing and goes; the Trash row counts nowhere.
    ASSERT_EQ(names(plan), (std::vector<std::string>{"Application and browser caches"}));
    EXPECT_EQ(plan[0].detail, "Browser caches, Application caches");
    EXPECT_EQ(plan[0].bytes, 800);
    EXPECT_EQ(paths(urlsOf(plan[0])), (std::vector<std::string>{"/b1", "/b2", "/a"}));
}

TEST(CleanupPlan, SnapshotsAndTrash) {
    Home h;
    ScanResult scan;
    scan.snapshots = {{"a", Date{}}, {"b", Date{}}};
    scan.temporaryItems = {{"Trash", {FileURL(h.linux.trashFolder)}, 4096, ""}};
    auto plan = buildCleanupPlan(scan, {}, h.linux, now);
    // Thinning frees nothing measurable yet stays; no Trash line without trashBytes.
    ASSERT_EQ(names(plan), (std::vector<std::string>{"Local snapshots"}));
    // The detail counts the two snapshots in scan.snapshots.
    EXPECT_EQ(plan[0].detail, "2 snapshots · external backups untouched");
    EXPECT_EQ(plan[0].bytes, 0);
    EXPECT_EQ(plan[0].risk, CleanupRisk::safe);
    EXPECT_EQ(plan[0].action, PlanAction::thinSnapshots());

    // The Trash line follows scan.trashBytes rather than the 4096-byte Trash row, which gave no
    // line above.
    scan.trashBytes = 7'000;
    for (const Layout* layout : {&h.linux, &h.mac}) {
        plan = buildCleanupPlan(scan, {}, *layout, now);
        ASSERT_EQ(plan.size(), 2u);
        EXPECT_EQ(plan[1].name, "Empty the Trash");
        EXPECT_EQ(plan[1].detail, "Removes what is already in the Trash for good");
        EXPECT_EQ(plan[1].bytes, 7'000);
        EXPECT_EQ(plan[1].risk, CleanupRisk::review);
        // On both layouts the line empties that layout's own trashFolder; the mac one is checked
        // just below.
        EXPECT_EQ(plan[1].action, PlanAction::deleteContents({FileURL(layout->trashFolder)}));
    }
    EXPECT_EQ(h.mac.trashFolder, h.home + "/.Trash");
}

TEST(CleanupPlan, UnusedAppsWithTheirLeftovers) {
    Home h;
    const std::string apps = h.home + "/Applications";
    const std::string tool = apps + "/Tool.AppImage", viewer = apps + "/Viewer.AppImage", fresh = apps + "/Fresh.AppImage";
    for (const std::string& app : {tool, viewer, fresh}) {
        sizedFile(app, 4096);
        executable(app);
    }
    sizedFile(h.home + "/.config/tool/settings", 4096);
    sizedFile(h.home + "/.cache/tool/blob", 4096);
    sizedFile(h.home + "/.local/share/viewer/db", 4096);

    ScanResult scan;
    scan.apps = {
        {FileURL(viewer), "Viewer", 100, 20, std::nullopt, 0, ""},                   // never opened
        {FileURL(fresh), "Fresh", 5000, 0, now.adding(-86'400), 0, ""},               // opened yesterday
        {FileURL(tool), "Tool", 300, 4, now.adding(-200.0 * 86'400), 0, ""},         // over six months ago
    };
    auto plan = buildCleanupPlan(scan, {}, h.linux, now);
    ASSERT_EQ(names(plan), (std::vector<std::string>{"Unused apps and their leftovers"}));
    // Viewer (never opened) and Tool (opened 200 days before) count; Fresh, opened one day before,
    // does not.
    EXPECT_EQ(plan[0].detail, "2 apps not opened in 6+ months");
    // Bytes come from each unused app's bytes and supportBytes in the scan, 120 + 304, not from
    // the 4096-byte files on disk.
    EXPECT_EQ(plan[0].bytes, 100 + 20 + 300 + 4);
    EXPECT_EQ(plan[0].risk, CleanupRisk::review);
    ASSERT_TRUE(std::holds_alternative<PlanAction::Trash>(plan[0].action.value));
    // Each app is followed by the leftover folders found for it in the home folder, in scan order.
    // The Viewer entry comes first, then Tool with its .config and .cache folders.
    EXPECT_EQ(paths(urlsOf(plan[0])), (std::vector<std::string>{viewer, h.home + "/.local/share/viewer", tool,
                                                                h.home + "/.config/tool", h.home + "/.cache/tool"}));

    // Unused applications that measure nothing give no line.
    for (InstalledApp& app : scan.apps) app.bytes = app.supportBytes = 0;
    EXPECT_TRUE(buildCleanupPlan(scan, {}, h.linux, now).empty());
}

TEST(CleanupPlan, DuplicateFilesFreeAllButOneCopyPerGroup) {
    Home h;
    auto plan = buildCleanupPlan(ScanResult{}, {group("a", 10'000'000, {true, false, false})}, h.linux, now);
    ASSERT_EQ(names(plan), (std::vector<std::string>{"Duplicate files"}));
    EXPECT_EQ(plan[0].detail, "1 group · newest copy kept");
    // Two freed copies of 10'000'000 bytes each.
    EXPECT_EQ(plan[0].bytes, 20'000'000);
    EXPECT_EQ(plan[0].risk, CleanupRisk::review);
    EXPECT_EQ(plan[0].action, PlanAction::trash({FileURL("/d/a1"), FileURL("/d/a2")}));

    // Groups in order; a group without copies adds nothing.
    plan = buildCleanupPlan(
        ScanResult{}, {group("b", 7, {true, false}), group("c", 1000, {}), group("d", 5, {true, false, false, false})},
        h.linux, now);
    ASSERT_EQ(plan.size(), 1u);
    EXPECT_EQ(plan[0].detail, "3 groups · newest copy kept");
    // Group b frees 7, c has no copies and frees nothing, and d frees three copies of 5, which is
    // 15.
    EXPECT_EQ(plan[0].bytes, 7 + 15);
    EXPECT_EQ(paths(urlsOf(plan[0])), (std::vector<std::string>{"/d/b1", "/d/d1", "/d/d2", "/d/d3"}));

    // Links of one file free its size once, and the keeper's links nothing.
    DuplicateGroup linked = group("e", 1000, {true, false, false, false});
    // Copies 0 and 1 share inode 1 on device 9, so copy 1 is a link of the keeper and is neither
    // taken nor counted. Copies 2 and 3 share inode 2, so both are trashed but free 1000 only
    // once.
    const uint64_t inodes[] = {1, 1, 2, 2};
    for (size_t i = 0; i < linked.copies.size(); ++i) {
        linked.copies[i].device = 9;
        linked.copies[i].inode = inodes[i];
    }
    plan = buildCleanupPlan(ScanResult{}, {linked}, h.linux, now);
    ASSERT_EQ(plan.size(), 1u);
    EXPECT_EQ(plan[0].bytes, 1000);
    EXPECT_EQ(paths(urlsOf(plan[0])), (std::vector<std::string>{"/d/e2", "/d/e3"}));
}

TEST(CleanupPlan, AllLinesInOrderAndFreshIdsOnEachBuild) {
    Home h;
    const std::string tool = h.home + "/Applications/Tool.AppImage";
    sizedFile(tool, 4096);
    executable(tool);
    ScanResult scan;
    scan.temporaryItems = {{"Application caches", {FileURL("/a")}, 10, ""}, {"Xcode derived data", {FileURL("/x")}, 20, ""}};
    scan.snapshots = {{"s", Date{}}};
    scan.trashBytes = 30;
    scan.apps = {{FileURL(tool), "Tool", 40, 0, std::nullopt, 0, ""}};
    const std::vector<DuplicateGroup> duplicates = {group("g", 50, {true, false})};

    const auto first = buildCleanupPlan(scan, duplicates, h.linux, now);
    const auto second = buildCleanupPlan(scan, duplicates, h.linux, now);
    const std::vector<std::string> order = {"Developer caches and derived data", "Application and browser caches",
                                            "Local snapshots", "Empty the Trash",
                                            "Unused apps and their leftovers", "Duplicate files"};
    ASSERT_EQ(names(first), order);
    ASSERT_EQ(names(second), order);
    for (size_t i = 0; i < order.size(); ++i) {
        // Each build hands out new ids while detail, bytes, risk and action stay equal.
        EXPECT_NE(first[i].id, second[i].id) << order[i];
        EXPECT_EQ(first[i].detail, second[i].detail) << order[i];
        EXPECT_EQ(first[i].bytes, second[i].bytes) << order[i];
        EXPECT_EQ(first[i].risk, second[i].risk) << order[i];
        EXPECT_EQ(first[i].action, second[i].action) << order[i];
    }
    // Within one build no other line reuses the first line's id.
    for (size_t i = 1; i < order.size(); ++i) EXPECT_NE(first[i].id, first[0].id);
}

// Two versions of one AppImage share their id and so its places: removing the
// old one unused leaves the configuration that the new one uses.
TEST(CleanupPlan, AnUnusedVersionLeavesThePlacesItSharesWithAnother) {
    Home h;
    const std::string apps = h.home + "/Applications";
    const std::string old = apps + "/krita-5.1.0-x86_64.AppImage", current = apps + "/krita-5.2.2-x86_64.AppImage";
    const int64_t oldBytes = sizedFile(old, 65536);
    sizedFile(current, 65536);
    for (const std::string& app : {old, current}) executable(app);
    sizedFile(h.home + "/.config/krita/kritarc", 4096);
    sizedFile(h.home + "/.local/share/krita/brushes", 8192);
    // The old version's first time lies 400 days before now and the current one's a day before;
    // both share the same second time.
    times(old, static_cast<int64_t>(now.adding(-400.0 * 86'400).unixSeconds()), 1'600'000'000);
    times(current, static_cast<int64_t>(now.adding(-86'400).unixSeconds()), 1'600'000'000);

    ScanResult scan;
    // The apps come from scanInstalledApps reading the folder, so both versions are found with
    // their shared id and places.
    scan.apps = scanInstalledApps({}, h.linux, {});
    const auto plan = buildCleanupPlan(scan, {}, h.linux, now);
    ASSERT_EQ(names(plan), (std::vector<std::string>{"Unused apps and their leftovers"}));
    EXPECT_EQ(plan[0].detail, "1 app not opened in 6+ months");
    // Only the old AppImage's own bytes are counted; the krita configuration and data folders it
    // shares with the current version add nothing.
    EXPECT_EQ(plan[0].bytes, oldBytes);
    EXPECT_EQ(paths(urlsOf(plan[0])), (std::vector<std::string>{old}));
}

// On Linux the application caches are the whole cache folder, which holds
// the browser, yarn and thumbnail caches: the line empties each folder once
// and counts each byte once, whether the sizes came from the walk's size
// index or were measured by the catalogue itself.
TEST(CleanupPlan, NestedCachePlacesAreCountedAndEmptiedOnce) {
    Home h;
    // The npm cache lies outside .cache, so the line has two separate top folders.
    const std::string cache = h.home + "/.cache", cacache = h.home + "/.npm/_cacache";
    sizedFile(cache + "/yarn/v6/a.tgz", 1'500'000);
    sizedFile(cache + "/google-chrome/Default/Cache/data", 2'000'000);
    sizedFile(cache + "/thumbnails/large/t.png", 1'200'000);
    sizedFile(cache + "/fontconfig/c", 3'000'000);
    sizedFile(cacache + "/content/x", 1'100'000);
    // Measuring the two top folders gives each byte once. The yarn, browser and thumbnail caches
    // inside .cache must not be added again.
    const int64_t freed = measureDirectory(cache) + measureDirectory(cacache);

    SizeIndex walked;
    // This index holds a size for each catalogue path that measures more than zero, as a walk
    // would record.
    for (const std::string& path : h.linux.cataloguePaths())
        if (int64_t bytes = measureDirectory(path); bytes > 0) walked[path] = bytes;
    // The empty index makes measureTemporaryItems measure each place itself, so both sources of
    // sizes are checked.
    for (const SizeIndex& index : {walked, SizeIndex{}}) {
        SCOPED_TRACE(index.empty() ? "measured by the catalogue" : "sizes from the index");
        ScanResult scan;
        scan.sizeIndex = index;
        scan.temporaryItems = measureTemporaryItems(index, h.linux, {});
        ASSERT_EQ(scan.temporaryItems.size(), 4u);
        const auto plan = buildCleanupPlan(scan, {}, h.linux, now);
        ASSERT_EQ(names(plan), (std::vector<std::string>{"Application and browser caches"}));
        EXPECT_EQ(plan[0].bytes, freed);
        // Only the two top folders are emptied; places nested inside .cache are emptied with it
        // and are not listed again.
        EXPECT_EQ(paths(urlsOf(plan[0])), (std::vector<std::string>{cache, cacache}));
    }
}
