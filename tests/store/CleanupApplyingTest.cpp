// After a cleanup: the removed items leave every list and selection, the
// plan is rebuilt, the snapshots and the Trash are read again, the scan saved.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <utility>
#include <string>
#include <vector>

#include "services/CleanupPlan.h"
#include "store/StoreFixture.h"
#include "store/SystemStorePorts.h"
#include "support/FileFixtures.h"

namespace spanwell::testing {
namespace {

using namespace std::chrono_literals;
using Lines = std::vector<std::string>;

using CleanupApplying = StoreFixture;

template <class Item, class Key>
std::vector<std::string> keys(const std::vector<Item>& items, Key key) {
    std::vector<std::string> out;
    for (const Item& item : items) out.push_back(key(item));
    return out;
}

template <class Set, class Key>
std::vector<std::string> sortedKeys(const Set& set, Key key) {
    std::vector<std::string> out;
    for (const auto& member : set) out.push_back(key(member));
    std::sort(out.begin(), out.end());
    return out;
}

TEST_F(CleanupApplying, RemovedItemsLeaveEveryListAndSelectionAndThePlanIsRebuilt) {
    const std::string h = home;
    auto store = makeStore();
    store->applyScan(cleanupScan(), true);
    DuplicateGroup photos = group("a", 10'000'000, 4);
    for (size_t i = 0; i < photos.copies.size(); ++i) photos.copies[i].modified = Date{100.0 - static_cast<double>(i)};
    // The copy listed third is newer than the second.
    photos.copies[2].modified = Date{99.5};
    store->duplicates.set({photos, group("b", 20'000'000, 2), group("c", 30'000'000, 2)});
    store->applyScan(store->scan.get(), true);  // plans the groups too
    store->selectedTempItems.set({"Application caches", "Browser caches", "npm, yarn and pnpm caches", "Mail downloads"});
    store->selectedLargeFiles.set({FileURL(h + "/Downloads/big.iso"), FileURL(h + "/Movies/film.mov")});
    store->selectedApps.set({FileURL(h + "/Applications/Tool.AppImage"), FileURL(h + "/Applications/Other")});
    // Only a leftover of "Other" goes: the application itself stays listed.
    leftovers[h + "/Applications/Other"] = {FileURL(h + "/Applications/Other"), FileURL(h + "/.config/other")};
    store->stagedActions.set({
        PlanAction::deleteContents({FileURL(h + "/.cache")}),
        PlanAction::trash({FileURL(h + "/Downloads/big.iso"), FileURL(h + "/Applications/Tool.AppImage"),
                           FileURL(h + "/.config/other"), FileURL("/copies/0/a.bin"), FileURL("/copies/1/b.bin")}),
    });
    store->startCleanup(false);
    settle();
    main.advance(2s);
    take();
    settle();

    const ScanResult& shown = store->scan.get();
    // Everything in the emptied ~/.cache went with it, the nested locations too.
    EXPECT_EQ(keys(shown.temporaryItems, [](const TempItem& i) { return i.name; }),
              (Lines{"npm, yarn and pnpm caches", "Mail downloads"}));
    EXPECT_EQ(keys(shown.largeFiles, [](const LargeFile& f) { return f.url.path; }), Lines{h + "/Movies/film.mov"});
    EXPECT_EQ(keys(shown.apps, [](const InstalledApp& a) { return a.url.path; }), Lines{h + "/Applications/Other"});
    // The group that lost its keeper keeps its newest copy left; a group left with one copy is gone.
    ASSERT_EQ(store->duplicates->size(), 2u);
    const DuplicateGroup& kept = store->duplicates.get()[0];
    EXPECT_EQ(keys(kept.copies, [](const DuplicateCopy& c) { return c.url.path + (c.isKeeper ? "*" : ""); }),
              (Lines{"/copies/2/a.bin*", "/copies/1/a.bin", "/copies/3/a.bin"}));
    EXPECT_EQ(kept.eachBytes, 10'000'000);
    EXPECT_EQ(store->duplicates.get()[1].id, "c");
    EXPECT_EQ(sortedKeys(store->selectedTempItems.get(), [](const std::string& n) { return n; }),
              (Lines{"Mail downloads", "npm, yarn and pnpm caches"}));
    EXPECT_EQ(sortedKeys(store->selectedLargeFiles.get(), [](const FileURL& u) { return u.path; }),
              Lines{h + "/Movies/film.mov"});
    EXPECT_EQ(sortedKeys(store->selectedApps.get(), [](const FileURL& u) { return u.path; }),
              Lines{h + "/Applications/Other"});
    // A new plan over what is left, nothing of it selected.
    EXPECT_TRUE(store->selectedPlanItems->empty());
    const PlanItem& duplicatesLine = store->plan->back();
    EXPECT_EQ(duplicatesLine.name, "Duplicate files");
    EXPECT_EQ(describe({duplicatesLine.action}), (Lines{"trash /copies/1/a.bin /copies/3/a.bin /copies/1/c.bin"}));
    ASSERT_EQ(saves.size(), 1u);
    EXPECT_EQ(saves[0].largeFiles.size(), 1u);
}

// The plan's "Empty the Trash" line and every screen name the same Trash
// size: the plan is built again once the Trash was measured, also after a
// run whose sheet was closed before the free space was measured.
TEST_F(CleanupApplying, ThePlanNamesTheTrashAtTheSizeMeasuredAfterTheRun) {
    for (const bool closedEarly : {false, true}) {
        SCOPED_TRACE(closedEarly ? "sheet closed before the measurement" : "sheet open");
        auto store = makeStore();
        ScanResult scan = cleanupScan();
        scan.trashBytes = 3'000;
        store->applyScan(scan, true);
        trashSize = 328'000'000;
        store->stagedActions.set({PlanAction::trash({FileURL(home + "/Downloads/big.iso")})});
        store->startCleanup(true);
        settle();
        if (closedEarly) store->closeCleanupSheet();
        main.advance(2s);
        settle();
        EXPECT_EQ(store->scan->trashBytes, 328'000'000);
        EXPECT_EQ(planLineBytes(*store, "Empty the Trash"), std::optional<int64_t>(328'000'000));
        take();
    }
}

TEST_F(CleanupApplying, ThinningOnlyReadsTheSnapshotsAgainAndLeavesTheLists) {
    auto store = makeStore();
    store->applyScan(cleanupScan(), true);
    store->duplicates.set({group("a", 10'000'000, 2)});
    int duplicateWrites = 0;
    store->duplicates.observe([&] { ++duplicateWrites; });
    snapshotList = {{"com.apple.TimeMachine.recent.local", now.adding(-3'600)}};
    trashSize = 12'345;
    const ScanResult before = store->scan.get();
    store->stagedActions.set({PlanAction::thinSnapshots()});
    store->startCleanup(false);
    settle();
    take();
    main.advance(2s);
    settle();
    EXPECT_EQ(take(), (Lines{
                          "measure trash",
                          "event cleanup_completed items_removed=1 bytes_freed=1000 freed_on_disk=0 use_trash=false "
                          "failure_count=0 needs_admin=false duration_ms=2000",
                          "log info Cleanup finished: 1 items, 1000 bytes freed failure_count=0 needs_admin=false",
                          "list snapshots",
                          "measure trash",
                          "save 3 files",
                      }));
    const ScanResult& shown = store->scan.get();
    ASSERT_EQ(shown.snapshots.size(), 1u);
    EXPECT_EQ(shown.snapshots[0].name, "com.apple.TimeMachine.recent.local");
    EXPECT_EQ(shown.trashBytes, 12'345);
    EXPECT_EQ(shown.temporaryItems.size(), before.temporaryItems.size());
    EXPECT_EQ(shown.largeFiles.size(), before.largeFiles.size());
    EXPECT_EQ(shown.apps.size(), before.apps.size());
    EXPECT_EQ(duplicateWrites, 0);
    EXPECT_EQ(store->selectedTempItems->size(), 5u - 1u);  // every "Safe" location, as the scan selected them
    EXPECT_TRUE(store->selectedPlanItems->empty());
}

// The walk of the places a stopped run left starts from the scan on show;
// when another scan lands while it goes, the places are walked again from
// that one, whose figures the walk's result then carries.
TEST_F(CleanupApplying, AScanThatLandsDuringTheWalkIsWalkedAgain) {
    const std::string npm = home + "/.npm/_cacache";
    std::vector<std::pair<int64_t, std::set<std::string>>> walks;  // from which scan, which places
    std::vector<uint64_t> eventIds;
    refreshScript = [&](const ScanResult& old, const std::set<std::string>& changed, uint64_t newEventId,
                        std::stop_token) {
        walks.emplace_back(old.measuredBytes, changed);
        eventIds.push_back(newEventId);
        ScanResult walked = old;
        walked.measuredBytes = old.measuredBytes + 1;
        return walked;
    };
    auto store = makeStore();
    ScanResult shown = cleanupScan();
    shown.measuredBytes = 100;
    shown.fsEventsSinceId = 42;
    store->applyScan(shown, true);
    store->stagedActions.set({PlanAction::deleteContents({FileURL(npm), FileURL(home + "/.cache")})});
    afterCleanupStep = [&](size_t step) {
        if (step == 0) store->stopCleanup();
    };
    store->startCleanup(false);
    settle();
    main.advance(2s);
    // The walk waits on a worker when a scan lands.
    ASSERT_EQ(walks.size(), 0u);
    ScanResult landed = cleanupScan();
    landed.measuredBytes = 700;
    landed.fsEventsSinceId = 43;
    store->applyScan(landed, false);
    saves.clear();
    settle();

    const std::set<std::string> places{npm};
    EXPECT_EQ(walks, (std::vector<std::pair<int64_t, std::set<std::string>>>{{100, places}, {700, places}}));
    EXPECT_EQ(eventIds, (std::vector<uint64_t>{42, 43}));
    EXPECT_EQ(store->scan->measuredBytes, 701);
    ASSERT_EQ(saves.size(), 1u);
    EXPECT_EQ(saves[0].measuredBytes, 701);
}

// A run stopped part-way: what is left of the places it reached is measured
// again, so the rows, their totals, the tree and the saved scan hold what the
// disk holds now, as a fresh scan of it finds. The scan, the walk and the
// cleaner are this system's, over files in the fixture's home.
TEST_F(CleanupApplying, AStoppedRunMeasuresThePlacesItLeftInPartAgain) {
    const std::string npm = home + "/.npm/_cacache", yarn = home + "/.cache/yarn";
    const std::string row = "npm, yarn and pnpm caches";
    struct Case {
        const char* name;
        size_t stopAtLine;  // the run is stopped while the item of this progress line goes
        std::vector<std::string> partly;
    };
    const std::vector<Case> cases{
        // npm's one entry went, and yarn was never reached.
        {"between the places", 1, {}},
        // npm's entry and the first of yarn's went.
        {"inside a place", 2, {yarn}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove_all(home);
        sizedFile(npm + "/index", 2'000'000);
        for (const char* entry : {"a", "b", "c"}) sizedFile(yarn + "/" + entry + "/blob", 2'000'000);
        saves.clear();

        StorePorts wired = ports();
        const StorePorts system = systemStorePorts(nullptr, wired.layout, settings);
        wired.fullScan = system.fullScan;
        wired.refresh = system.refresh;
        std::shared_ptr<OstrelStore> store;
        wired.cleanup = [&, clean = system.cleanup](const std::vector<PlanAction>& actions,
                                                    const std::vector<StagedItem>& items, const CleanupToken& token,
                                                    bool useTrash, const Cleaner::Progress& progress) {
            size_t heard = 0;
            const Cleaner::Progress relay = [&](const std::string& line, double fraction) {
                progress(line, fraction);
                if (++heard == c.stopAtLine) store->stopCleanup();
            };
            return clean(actions, items, token, useTrash, relay);
        };
        store = OstrelStore::create(main, workers, wired);
        store->startFullScan();
        settle();
        const auto rowOf = [&](const ScanResult& scan) -> const TempItem* {
            for (const TempItem& item : scan.temporaryItems)
                if (item.name == row) return &item;
            return nullptr;
        };
        ASSERT_TRUE(rowOf(store->scan.get()));
        ASSERT_EQ(rowOf(store->scan.get())->urls, (std::vector<FileURL>{FileURL(npm), FileURL(yarn)}));
        const int64_t before = rowOf(store->scan.get())->bytes;

        store->screen.set(Screen::temporary);
        store->selectedTempItems.set({row});
        store->prepareCleanup();
        store->startCleanup(false);
        settle();
        main.advance(2s);
        settle();
        ASSERT_TRUE(store->lastOutcome.get());
        EXPECT_TRUE(store->lastOutcome.get()->cancelled);
        EXPECT_EQ(store->lastOutcome.get()->emptiedFolders, std::vector<std::string>{npm});
        EXPECT_EQ(store->lastOutcome.get()->partlyEmptiedFolders, c.partly);

        // What a scan of the disk as the run left it finds.
        const ScanResult fresh = system.fullScan(false, {}, {}, {});
        const TempItem* left = rowOf(fresh);
        ASSERT_TRUE(left);
        EXPECT_EQ(left->urls, std::vector<FileURL>{FileURL(yarn)});
        EXPECT_LT(left->bytes, before);

        const ScanResult& shown = store->scan.get();
        ASSERT_TRUE(rowOf(shown));
        EXPECT_EQ(rowOf(shown)->urls, left->urls);
        EXPECT_EQ(rowOf(shown)->bytes, left->bytes);
        // Every row and total follows, the folders holding the place too.
        auto figures = [](const ScanResult& scan) {
            std::vector<std::string> lines;
            for (const TempItem& item : scan.temporaryItems) lines.push_back(item.name + " " + std::to_string(item.bytes));
            for (const StorageCategory& category : scan.categories)
                lines.push_back(category.name + " " + std::to_string(category.bytes));
            return lines;
        };
        EXPECT_EQ(figures(shown), figures(fresh));
        std::vector<const TempItem*> rows;
        for (const TempItem& item : fresh.temporaryItems) rows.push_back(&item);
        EXPECT_EQ(store->tempItemsBytes(), cacheBytesCountedOnce(rows, fresh, wired.layout));
        for (const std::string& id : {yarn, home + "/.cache", home}) {
            const NodePtr a = nodeWithID(shown.tree, id), b = nodeWithID(fresh.tree, id);
            ASSERT_TRUE(a && b) << id;
            EXPECT_EQ(a->bytes, b->bytes) << id;
        }
        // The saved scan is the one on show.
        ASSERT_FALSE(saves.empty());
        EXPECT_EQ(figures(saves.back()), figures(fresh));
        EXPECT_EQ(saves.back().tree, shown.tree);
        store.reset();
        settle();
    }
}

}  // namespace
}  // namespace spanwell::testing
