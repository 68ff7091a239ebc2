// After a cleanup: the removed items leave every list and selection, the
// plan is rebuilt, the snapshots and the Trash are read again, the scan saved.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "store/StoreFixture.h"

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

}  // namespace
}  // namespace spanwell::testing
