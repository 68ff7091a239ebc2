// Staging a cleanup: what each screen's selection stages, the confirmation
// rows, and opening the sheet.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <functional>
#include <string>
#include <vector>

#include "store/StoreFixture.h"

namespace spanwell::testing {
namespace {

using Lines = std::vector<std::string>;
using Rows = std::vector<PendingSummaryRow>;

using CleanupStaging = StoreFixture;

// Each call makes a fresh random id; the detail is the name plus " detail", which the plan
// screens' rows show.
PlanItem planLine(std::string name, int64_t bytes, CleanupRisk risk, PlanAction action) {
    return {UUID::random(), name, name + " detail", bytes, risk, std::move(action)};
}

TEST_F(CleanupStaging, EachScreenStagesItsOwnSelectionAndRowsThatMatchIt) {
    // Copied so the selection lambdas can capture it by reference.
    const std::string h = home;
    struct Case {
        const char* name;
        Screen screen;
        std::function<void(OstrelStore&)> select;
        Lines actions;
        Rows rows;
    };
    // Large files are staged in scan order whatever order they were picked in, and the unknown
    // gone.iso is dropped. Duplicates stage extras from every group, even those the search hides:
    // 2 × 10,000,000 and 1 × 20,000,000. Thumbnails lie inside ~/.cache, so only ~/.cache is
    // emptied and that row counts 0. A location with no place stages nothing and shows an em dash.
    const std::vector<Case> cases{
        {"large files, in scan order, an unknown one left out", Screen::largeFiles,
         [&](OstrelStore& s) {
             s.selectedLargeFiles.set({FileURL(h + "/Movies/film.mov"), FileURL(h + "/Downloads/big.iso"),
                                       FileURL(h + "/gone.iso")});
         },
         {"trash " + h + "/Downloads/big.iso " + h + "/Movies/film.mov"},
         {{"big.iso", "~/Downloads/", 5'000'000'000}, {"film.mov", "~/Movies/", 2'000'000'000}}},
        {"no large file selected", Screen::largeFiles, [](OstrelStore&) {}, {}, {}},
        {"every duplicate group, also those the search hides", Screen::duplicates,
         [](OstrelStore& s) {
             s.duplicates.set({group("a", 10'000'000, 3), group("b", 20'000'000, 2)});
             s.searchText.set("nothing matches this");
         },
         {"trash /copies/1/a.bin /copies/2/a.bin /copies/1/b.bin"},
         {{"a.bin", "2 extra copies", 20'000'000}, {"b.bin", "1 extra copy", 20'000'000}}},
        {"cleanable locations: one inside another is emptied with it and counted once", Screen::temporary,
         [](OstrelStore& s) {
             s.selectedTempItems.set({"Thumbnails", "npm, yarn and pnpm caches", "Application caches"});
         },
         {"deleteContents " + h + "/.cache " + h + "/.npm/_cacache"},
         {{"Application caches", "~/.cache", 900'000},
          {"Thumbnails", "~/.cache/thumbnails", 0},
          {"npm, yarn and pnpm caches", "~/.npm/_cacache", 50'000}}},
        {"a cleanable location without a place", Screen::temporary,
         [](OstrelStore& s) { s.selectedTempItems.set({"Mail downloads"}); },
         {},
         {{"Mail downloads", "\u2014", 0}}},
        {"an application, then each leftover place with its path", Screen::apps,
         [&](OstrelStore& s) { s.selectedApps.set({FileURL(h + "/Applications/Tool.AppImage")}); },
         {"trash " + h + "/Applications/Tool.AppImage " + h + "/.config/tool " + h + "/.cache/tool " + h +
          "/.local/share/applications/tool.desktop"},
         {{"Tool", "~/Applications/Tool.AppImage", 100'000},
          {"Support files of Tool", "~/.config/tool", 12'000},
          {"Support files of Tool", "~/.cache/tool", 8'000},
          // A place the walk did not measure shows no size.
          {"Menu entry of Tool", "~/.local/share/applications/tool.desktop", 0}}},
        {"snapshots: only those older than a day are counted", Screen::snapshots, [](OstrelStore&) {},
         {"thinSnapshots"},
         {{"Local snapshots", "2 snapshots older than 24 h", 0}}},
    };
    // Keyed by the application's path; the listed places begin with the application itself,
    // followed by its leftovers.
    leftovers[home + "/Applications/Tool.AppImage"] = {FileURL(h + "/Applications/Tool.AppImage"),
                                                       FileURL(h + "/.config/tool"), FileURL(h + "/.cache/tool"),
                                                       FileURL(h + "/.local/share/applications/tool.desktop")};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto store = makeStore();
        store->applyScan(cleanupScan(), true);
        // Cleared so the temporary cases hold only what their own select adds.
        store->selectedTempItems.set({});
        c.select(*store);
        // Set after the selection; stageActions reads the screen on show, while
        // buildPendingSummary is given the screen directly.
        store->screen.set(c.screen);
        EXPECT_EQ(describe(store->stageActions()), c.actions);
        EXPECT_EQ(store->buildPendingSummary(c.screen), c.rows);
    }
}

TEST_F(CleanupStaging, ThePlanScreensStageTheSelectedLinesOncePerPlace) {
    const std::string h = home;
    auto store = makeStore();
    store->applyScan(cleanupScan(), true);
    // Five plan lines that overlap. swiftpm lies under ~/.cache, which Caches empties, so
    // Developer stages only ~/.gradle/caches, and Swift stages nothing at all. Apps keeps only the
    // application because ~/.cache/tool lies under ~/.cache. Its row falls from 120,000 to 120,000
    // − 8,000 = 112,000.
    const PlanItem developer = planLine("Developer caches", 400, CleanupRisk::safe,
                                        PlanAction::deleteContents({FileURL(h + "/.cache/org.swift.swiftpm"),
                                                                    FileURL(h + "/.gradle/caches")}));
    const PlanItem caches = planLine("Caches", 900, CleanupRisk::safe, PlanAction::deleteContents({FileURL(h + "/.cache")}));
    const PlanItem snapshots = planLine("Snapshots", 0, CleanupRisk::safe, PlanAction::thinSnapshots());
    const PlanItem apps = planLine("Apps", 120'000, CleanupRisk::review,
                                   PlanAction::trash({FileURL(h + "/Applications/Tool.AppImage"), FileURL(h + "/.cache/tool")}));
    const PlanItem swift = planLine("Swift", 10, CleanupRisk::safe,
                                    PlanAction::deleteContents({FileURL(h + "/.cache/org.swift.swiftpm")}));
    store->plan.set({developer, caches, snapshots, apps, swift});
    // Picked in a different order from the plan; actions and rows still follow plan order.
    store->selectedPlanItems.set({apps.id, caches.id, developer.id, snapshots.id, swift.id});
    const Lines actions{"deleteContents " + h + "/.gradle/caches", "deleteContents " + h + "/.cache", "thinSnapshots",
                        "trash " + h + "/Applications/Tool.AppImage"};
    const Rows rows{{"Developer caches", "Developer caches detail", 400},
                    {"Caches", "Caches detail", 900},
                    {"Snapshots", "Snapshots detail", 0},
                    // Its ~/.cache/tool (8,000 bytes measured) is in the figure of ~/.cache.
                    {"Apps", "Apps detail", 112'000},
                    // Emptied with ~/.cache, whose measured figure holds it: counted there.
                    {"Swift", "Swift detail", 0}};
    // Each of these screens stages from the plan selection, so all four must give the same actions
    // and rows.
    for (Screen screen : {Screen::dashboard, Screen::report, Screen::browse, Screen::ssd}) {
        SCOPED_TRACE(rawValue(screen));
        store->screen.set(screen);
        EXPECT_EQ(describe(store->stageActions()), actions);
        EXPECT_EQ(store->buildPendingSummary(screen), rows);
    }
    store->selectedPlanItems.set({});
    // With no line selected, nothing is staged.
    EXPECT_TRUE(store->stageActions().empty());
}

// An application goes as the scan found it; its leftovers as they were when
// the confirmation listed them; a folder the scan saved before kinds were kept
// takes the kind it has when it is staged.
TEST_F(CleanupStaging, AnApplicationAndItsLeftoversAreStagedAsListed) {
    auto store = makeStore();
    ScanResult scan = cleanupScan();
    // The scan's device, inode and non-folder kind reach the cleaner as S_IFREG with device 3 and
    // inode 4.
    scan.apps[0].device = 3;
    scan.apps[0].inode = 4;
    scan.apps[0].isFolder = false;
    store->applyScan(scan, true);
    const std::string tool = home + "/Applications/Tool.AppImage";
    const std::string other = home + "/Applications/Other";
    // Only Tool has leftovers; Other is staged as itself alone.
    leftovers[tool] = {FileURL(tool), FileURL(home + "/.config/tool")};
    store->selectedApps.set({FileURL(tool), FileURL(other)});
    store->screen.set(Screen::apps);
    store->prepareCleanup();
    store->startCleanup(false);
    settle();
    ASSERT_EQ(cleanups.size(), 1u);
    // Each names its application, whose listing the cleaner asks for it.
    const auto folder = [](const std::string& path, const std::string& application) {
        return StagedItem{ListedItem{path, S_IFDIR, std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt,
                                     std::nullopt},
                          std::nullopt, false, {}, application};
    };
    EXPECT_EQ(cleanups[0].items,
              (std::vector<StagedItem>{
                  {ListedItem{tool, S_IFREG, 3, 4, std::nullopt, std::nullopt, std::nullopt, std::nullopt}, std::nullopt,
                   false, {}, tool},
                  folder(home + "/.config/tool", tool),  // read when staged
                  folder(other, other),                  // saved without its kind: as it is when staged
              }));
}

TEST_F(CleanupStaging, PreparingOpensTheConfirmationWithFreshProgress) {
    auto store = makeStore();
    store->applyScan(cleanupScan(), true);
    store->selectedTempItems.set({"Application caches", "Thumbnails"});
    store->screen.set(Screen::temporary);
    // A summary of an earlier run is on show.
    store->cleanupPhase.set(CleanupPhase::finished);
    store->lastOutcome.set(CleanupOutcome{5, 1, {}, false, false});
    store->cleanupProgress.set(1);
    store->cleanupStage.set("Finished");
    watchCleanup(*store);
    take();
    store->prepareCleanup();
    // The old outcome is cleared first, then the sheet opens. item_count=2 counts the rows;
    // pending_bytes=900000 is ~/.cache alone, because Thumbnails lies inside it and adds 0.
    EXPECT_EQ(take(), (Lines{"outcome none", "phase confirming",
                             "event cleanup_confirm_shown screen=temporary item_count=2 pending_bytes=900000"}));
    EXPECT_EQ(describe(store->stagedActions.get()), (Lines{"deleteContents " + home + "/.cache"}));
    EXPECT_EQ(store->pendingSummary->size(), 2u);
    EXPECT_EQ(store->pendingBytes(), 900'000);
    EXPECT_EQ(store->cleanupProgress.get(), 0);
    EXPECT_EQ(store->cleanupStage.get(), "");
}

// A leftover thinSnapshots action and a large-files screen with nothing selected: staging replaces
// that action with an empty list, and no sheet opens.
TEST_F(CleanupStaging, NothingStagedOpensNothing) {
    auto store = makeStore();
    store->applyScan(cleanupScan(), true);
    store->stagedActions.set({PlanAction::thinSnapshots()});
    store->screen.set(Screen::largeFiles);
    watchCleanup(*store);
    take();
    store->prepareCleanup();
    EXPECT_TRUE(take().empty());
    EXPECT_TRUE(store->stagedActions->empty());  // stored all the same
    EXPECT_TRUE(store->pendingSummary->empty());
    EXPECT_FALSE(store->cleanupPhase.get());
}

// pendingBytes adds the rows' bytes: 5 + 7 = 12. A sum past the int64 limit stays at the limit
// instead of wrapping, and no rows give 0.
TEST_F(CleanupStaging, PendingBytesAddTheRowsAndHoldAtTheLimit) {
    auto store = makeStore();
    store->pendingSummary.set({{"a", "", 5}, {"b", "", 7}});
    EXPECT_EQ(store->pendingBytes(), 12);
    store->pendingSummary.set({{"a", "", std::numeric_limits<int64_t>::max()}, {"b", "", 7}});
    EXPECT_EQ(store->pendingBytes(), std::numeric_limits<int64_t>::max());
    store->pendingSummary.set({});
    EXPECT_EQ(store->pendingBytes(), 0);
}

}  // namespace
}  // namespace spanwell::testing
