// Browsing the size tree, moving the selected item to the Trash, switching
// login items, and the figures refreshed after a removal.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <unordered_set>
#include <vector>

#include "store/BrowseReveal.h"
#include "store/StoreFixture.h"
#include "support/TreeBuilders.h"
#include "support/TableRowName.h"

namespace spanwell::testing {
namespace {

using Lines = std::vector<std::string>;

// Gives a store the browse tree below and the plan built from it.
class BrowseRemoval : public StoreFixture {
protected:
    // "/" holding the home folder (Downloads with big.iso and a folded group
    // of small entries, and Music) and a second volume, /Volumes/Backup.
    ScanResult browseScan() const {
        ScanResult scan = result(0);
        // Downloads holds 5,100 bytes (big.iso 5,000 and the folded group 100), home 5,400 with
        // Music's 300, and the root adds the Backup volume's 700. The folded group is the entry
        // whose last part starts with U+200B.
        scan.tree = testing::folder(
            "/", {testing::folder(home, {testing::folder(home + "/Downloads",
                                                           {testing::leaf(home + "/Downloads/big.iso", 5'000),
                                                            testing::leaf(home + "/Downloads/\u200B2 small", 100, 2)}),
                                          testing::leaf(home + "/Music", 300, 3)}),
                  testing::folder("/Volumes/Backup", {testing::leaf("/Volumes/Backup/old", 700)})});
        // One entry for each volume root, the boot disk and the backup.
        scan.volumeRoots = {{"/", "Disk", 5'400, 5'400}, {"/Volumes/Backup", "Backup", 700, 700}};
        return scan;
    }

    std::shared_ptr<OstrelStore> browsingStore() {
        auto store = makeStore();
        store->applyScan(browseScan(), true);
        return store;
    }
};

TEST_F(BrowseRemoval, TheSelectionGivesTheNodeItsPathAndWhetherItMayGo) {
    const std::string big = home + "/Downloads/big.iso";
    struct Case {
        const char* name;
        std::optional<std::string> selection;
        std::string node;
        Lines path;
        bool canTrash;
        Lines refused;  // what trying it anyway reports
    };
    const Lines failed{"event browse_item_trash_failed"};
    // Only a plain file may be trashed. A selection the tree does not hold falls back to the root,
    // and both it and the home folder report a failure event when trashing is tried anyway. The
    // root, nothing, a folded group and another volume are refused without any event.
    const std::vector<Case> cases{
        {"nothing selected", std::nullopt, "/", {"/"}, false, {}},
        {"the root", "/", "/", {"/"}, false, {}},
        {"a file", big, big, {"/", home, home + "/Downloads", big}, true, {}},
        {"a path the tree no longer holds", home + "/nowhere", "/", {"/"}, false, failed},
        {"a folded group", home + "/Downloads/\u200B2 small", home + "/Downloads/\u200B2 small",
         {"/", home, home + "/Downloads", home + "/Downloads/\u200B2 small"}, false, {}},
        {"another volume", "/Volumes/Backup", "/Volumes/Backup", {"/", "/Volumes/Backup"}, false, {}},
        {"the home folder", home, home, {"/", home}, false, failed},
    };
    // One store serves every case: each refused attempt moves nothing, so the tree stays the same
    // between cases.
    auto store = browsingStore();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        store->browseSelection.set(c.selection);
        EXPECT_EQ(store->browseRoot()->id, "/");
        EXPECT_EQ(store->selectedBrowseNode()->id, c.node);
        EXPECT_EQ(idsOf(store->browsePath()), c.path);
        EXPECT_EQ(store->canTrashBrowseSelection(), c.canTrash);
        // The movable file is not trashed here, so that it stays in the tree for the later cases.
        if (c.canTrash) continue;
        take();
        EXPECT_FALSE(store->trashBrowseSelection());
        settle();
        EXPECT_EQ(take(), c.refused);
    }
}

TEST_F(BrowseRemoval, AnItemMovedToTheTrashLeavesTheTreeAndTheDuplicateGroups) {
    auto store = browsingStore();
    // The keeper lies in the folder that goes.
    DuplicateGroup group{"x", "big.iso", 5'000,
                         {{FileURL(home + "/Downloads/big.iso"), Date{30}, true},
                          {FileURL("/other/big.iso"), Date{20}, false},
                          {FileURL("/older/big.iso"), Date{10}, false}}};
    store->duplicates.set({group});
    // Applying the scan again after the duplicates are set builds the plan with a duplicate line,
    // so the selected plan items are not empty before the removal.
    store->applyScan(browseScan(), true);
    ASSERT_FALSE(store->selectedPlanItems->empty());
    store->browseSelection.set(home + "/Downloads");
    // The size the fake gives when the Trash is measured after the move.
    trashSize = 5'100;
    sample.memoryPressure = 0.5;
    watchCleanup(*store);
    take();
    ASSERT_TRUE(store->trashBrowseSelection());
    // The screen selects something else before the move is done: the folder asked for still goes.
    store->browseSelection.set(home + "/Music");
    settle();
    // The move, its event, a new Trash measurement and one save, in that order.
    EXPECT_EQ(take(), (Lines{"trash " + home + "/Downloads", "event browse_item_trashed", "measure trash", "save 4 files"}));
    const NodePtr& tree = store->scan->tree;
    EXPECT_FALSE(nodeWithID(tree, home + "/Downloads"));
    EXPECT_TRUE(nodeWithID(tree, home + "/Music"));
    // 1,000 is Music's 300 plus the Backup volume's 700, and home keeps only Music's 300.
    EXPECT_EQ(tree->bytes, 1'000);
    EXPECT_EQ(nodeWithID(tree, home)->bytes, 300);
    // The selection moves to the parent of the folder that went.
    EXPECT_EQ(store->browseSelection.get(), std::optional<std::string>(home));
    EXPECT_EQ(store->scan->trashBytes, 5'100);
    // The copies left keep the newest of them.
    ASSERT_EQ(store->duplicates->size(), 1u);
    // Of the copies left, /other (date 20) is newer than /older (date 10), so it becomes the
    // keeper and /older is the one the plan offers to trash.
    EXPECT_EQ(store->duplicates.get()[0].copies[0].url.path, "/other/big.iso");
    EXPECT_TRUE(store->duplicates.get()[0].copies[0].isKeeper);
    EXPECT_EQ(store->plan->back().name, "Duplicate files");
    EXPECT_EQ(describe({store->plan->back().action}), Lines{"trash /older/big.iso"});
    // The plan is built again, so the earlier plan selection is cleared.
    EXPECT_TRUE(store->selectedPlanItems->empty());
    EXPECT_EQ(saves.size(), 1u);
}

TEST_F(BrowseRemoval, ThePlanNamesTheTrashAtTheSizeMeasuredAfterTheMove) {
    auto store = makeStore();
    store->applyScan(browseScan(), true);
    store->browseSelection.set(home + "/Downloads");
    trashSize = 5'100;
    ASSERT_TRUE(store->trashBrowseSelection());
    settle();
    EXPECT_EQ(store->scan->trashBytes, 5'100);
    // The Trash line of the plan takes the 5,100 measured after the move rather than the scan's
    // earlier figure.
    EXPECT_EQ(planLineBytes(*store, "Empty the Trash"), std::optional<int64_t>(5'100));
}

TEST_F(BrowseRemoval, AnItemThatCouldNotMoveStaysWithItsPathInTheOutcome) {
    auto store = browsingStore();
    store->browseSelection.set(home + "/Downloads/big.iso");
    // The fake move fails, so the tree, selection and saved scan must stay as they were.
    trashMoveSucceeds = false;
    watchCleanup(*store);
    take();
    store->trashBrowseSelection();
    settle();
    // The failure is reported with the home folder shortened to ~.
    EXPECT_EQ(take(), (Lines{"trash " + home + "/Downloads/big.iso",
                             "outcome items=0 bytes=0 failures=[~/Downloads/big.iso] cancelled=false",
                             "event browse_item_trash_failed"}));
    EXPECT_TRUE(nodeWithID(store->scan->tree, home + "/Downloads/big.iso"));
    EXPECT_EQ(store->browseSelection.get(), std::optional<std::string>(home + "/Downloads/big.iso"));
    EXPECT_TRUE(saves.empty());
}

TEST_F(BrowseRemoval, ARemovalWhoseParentTheTreeDoesNotHoldSelectsTheRoot) {
    auto store = makeStore();
    ScanResult scan = browseScan();
    // The loose file hangs straight under a new root, so its parent, home/loose, is held nowhere
    // in the tree.
    scan.tree = testing::folder("/", {scan.tree, testing::leaf(home + "/loose/thing", 40)});
    store->applyScan(scan, true);
    store->browseSelection.set(home + "/loose/thing");
    store->trashBrowseSelection();
    settle();
    // With no parent to move to, the selection falls back to the root.
    EXPECT_EQ(store->browseSelection.get(), std::optional<std::string>("/"));
    EXPECT_FALSE(nodeWithID(store->scan->tree, home + "/loose/thing"));
}

// A folder that goes takes along everything listed at or below it: its
// large files, cache places, applications and duplicate copies; the plan is
// built again without them, the selections follow, and the saved scan too.
TEST_F(BrowseRemoval, AFolderThatGoesTakesWhatIsListedInsideItOutOfTheModel) {
    const std::string downloads = home + "/Downloads";
    auto store = makeStore();
    ScanResult scan = browseScan();
    // Each list gets one entry inside Downloads and one outside it. part.bin counts as inside
    // because its path begins with the Downloads folder.
    scan.largeFiles = {{FileURL(downloads + "/big.iso/part.bin"), 5'000'000'000, Date{}, "BIN"},
                       {FileURL(home + "/Music/live.flac"), 3'000'000'000, Date{}, "FLAC"}};
    scan.temporaryItems = {{"Inside", {FileURL(downloads + "/.cache")}, 90'000, "Safe"},
                           {"Outside", {FileURL(home + "/.cache")}, 80'000, "Safe"}};
    scan.apps = {{FileURL(downloads + "/Tool.AppImage"), "Tool", 100'000, 0, std::nullopt, 0},
                 {FileURL(home + "/Applications/Other"), "Other", 200'000, 0, std::nullopt, 0}};
    store->applyScan(scan, true);
    store->duplicates.set({DuplicateGroup{"d", "song.flac", 4'000,
                                          {{FileURL(home + "/Music/song.flac"), Date{30}, true},
                                           {FileURL(downloads + "/song.flac"), Date{20}, false}}}});
    store->selectedLargeFiles.set({FileURL(downloads + "/big.iso/part.bin"), FileURL(home + "/Music/live.flac")});
    store->selectedTempItems.set({"Inside", "Outside"});
    store->selectedApps.set({FileURL(downloads + "/Tool.AppImage")});
    store->browseSelection.set(downloads);
    ASSERT_TRUE(store->trashBrowseSelection());
    settle();

    const ScanResult& shown = store->scan.get();
    ASSERT_EQ(shown.largeFiles.size(), 1u);
    EXPECT_EQ(shown.largeFiles[0].url.path, home + "/Music/live.flac");
    ASSERT_EQ(shown.temporaryItems.size(), 1u);
    EXPECT_EQ(shown.temporaryItems[0].name, "Outside");
    ASSERT_EQ(shown.apps.size(), 1u);
    EXPECT_EQ(shown.apps[0].name, "Other");
    EXPECT_TRUE(store->duplicates->empty());
    // Each selection loses only the entries that went: Tool.AppImage was the only selected app, so
    // that selection ends empty.
    EXPECT_EQ(store->selectedLargeFiles.get(), (std::unordered_set<FileURL>{FileURL(home + "/Music/live.flac")}));
    EXPECT_EQ(store->selectedTempItems.get(), (std::unordered_set<std::string>{"Outside"}));
    EXPECT_TRUE(store->selectedApps->empty());
    // The plan no longer offers what went.
    for (const PlanItem& item : store->plan.get())
        for (const std::string& line : describe({item.action})) EXPECT_EQ(line.find(downloads), std::string::npos) << line;
    ASSERT_EQ(saves.size(), 1u);
    // The saved scan is the one with the removed entries filtered out.
    EXPECT_EQ(saves[0].largeFiles.size(), 1u);
    EXPECT_FALSE(store->browseRemovalFailure.get());
}

// What may not go is refused before anything is moved, and the failure, with
// its reason, is kept for the inspector until a removal succeeds.
TEST_F(BrowseRemoval, ARefusedOrFailedRemovalIsKeptWithItsReason) {
    auto store = browsingStore();
    // A path the tree does not hold is refused before any move: the call returns false, and the
    // failure, with its reason, is kept.
    store->browseSelection.set(home + "/nowhere");
    take();
    EXPECT_FALSE(store->trashBrowseSelection());
    settle();
    EXPECT_EQ(take(), Lines{"event browse_item_trash_failed"});
    EXPECT_EQ(store->browseRemovalFailure.get(),
              (BrowseRemovalFailure{home + "/nowhere", "~/nowhere \u2014 not listed by the scan"}));

    // Here the move itself is tried, so the call returns true, and the failure is recorded only
    // after the move reports back.
    trashMoveSucceeds = false;
    trashMoveFailure = "~/Music \u2014 changed since it was listed";
    store->browseSelection.set(home + "/Music");
    ASSERT_TRUE(store->trashBrowseSelection());
    settle();
    EXPECT_EQ(store->browseRemovalFailure.get(),
              (BrowseRemovalFailure{home + "/Music", "~/Music \u2014 changed since it was listed"}));
    // The outcome's failure list carries the same text as the kept failure.
    EXPECT_EQ(store->lastOutcome.get()->failures, Lines{"~/Music \u2014 changed since it was listed"});
    EXPECT_TRUE(nodeWithID(store->scan->tree, home + "/Music"));

    trashMoveSucceeds = true;
    // A later removal that succeeds clears the kept failure.
    ASSERT_TRUE(store->trashBrowseSelection());
    settle();
    EXPECT_FALSE(store->browseRemovalFailure.get());
}

TEST_F(BrowseRemoval, ALoginItemIsSwitchedAndTheListReadAgainOnlyWhenTheSwitchWorked) {
    const LoginItem daemon{"org.example.daemon", FileURL("/etc/xdg/autostart/org.example.daemon.desktop"), true, false,
                           true};
    // Both runs build a fresh store, so the second does not see the first run's switch.
    for (bool succeeds : {true, false}) {
        SCOPED_TRACE(succeeds);
        loginSwitchSucceeds = succeeds;
        // The list the fake returns when login items are read again after a switch.
        loginItemList = {{"org.example.daemon", daemon.url, true, false, false}};
        auto store = browsingStore();
        store->scan.modify([&](ScanResult& shown) { shown.loginItems = {daemon}; });
        take();
        store->toggleLoginItem(daemon, false);
        if (succeeds) {
            // Only a switch that worked reads the list again and tells the event; the shown item
            // then ends disabled, while a failed switch leaves it enabled.
            EXPECT_EQ(take(), (Lines{"login org.example.daemon off", "read login items",
                                     "event login_item_toggled enabled=false user_scoped=false"}));
            EXPECT_FALSE(store->scan->loginItems[0].isEnabled);
        } else {
            EXPECT_EQ(take(), Lines{"login org.example.daemon off"});
            EXPECT_TRUE(store->scan->loginItems[0].isEnabled);
        }
    }
}

TEST_F(BrowseRemoval, TheFiguresAfterARemovalKeepAVolumeThatCannotBeReadAndAnEqualScoreSilent) {
    auto store = browsingStore();
    const VolumeInfo shown = store->scan->volume;
    int scoreChanges = 0;
    store->healthScore.observe([&] { ++scoreChanges; });
    trashSize = 77;
    // With no boot volume to read, the shown volume is kept as it was, while the Trash size is
    // still refreshed.
    bootVolume.reset();
    store->refreshAfterRemoval();
    EXPECT_EQ(store->scan->volume.free, shown.free);
    EXPECT_EQ(store->scan->volume.name, shown.name);
    EXPECT_EQ(store->scan->trashBytes, 77);
    // An unchanged score notifies no observer.
    EXPECT_EQ(scoreChanges, 0);
    bootVolume = shown;
    bootVolume->free = 10;
    // Once the volume can be read again, its free space is taken, and the changed score notifies
    // its observer once.
    store->refreshAfterRemoval();
    EXPECT_EQ(store->scan->volume.free, 10);
    EXPECT_EQ(scoreChanges, 1);
}

TEST(BrowseReveal, EachItemShowsItsPathTheFolderOfAFoldedGroupAndTheJoinedRootNothing) {
    const struct {
        std::string id;
        std::optional<std::string> shown;
    } cases[] = {
        {"", std::nullopt},
        {"/", "/"},
        {"/home/u/Videos", "/home/u/Videos"},
        {"/home/u/Videos/\u200Bsmaller", "/home/u/Videos"},
        {"/home/u/Videos/\u200Bmore", "/home/u/Videos"},
        {"/\u200Bsmaller", "/"},
        {"/home/u/a\nb", "/home/u/a\nb"},
        {"/home/u/\xff\xfe", "/home/u/\xff\xfe"},
    };
    for (const auto& c : cases) {
        // Names each row in the failure trace.
        SCOPED_TRACE(::spanwell::testing::tableRowName(c, cases));
        EXPECT_EQ(revealedPath(c.id), c.shown) << c.id;
    }
}

TEST_F(BrowseRemoval, RevealingAnItemGoesThroughTheOneRule) {
    auto store = browsingStore();
    take();
    // The empty id reveals nothing, the folded group reveals its folder, and Music reveals itself,
    // so two lines are expected.
    for (const std::string& id : {std::string(""), home + "/Downloads/\u200B2 small", home + "/Music"})
        store->revealBrowseItem(id);
    EXPECT_EQ(take(), (Lines{"reveal " + home + "/Downloads", "reveal " + home + "/Music"}));
}

TEST_F(BrowseRemoval, RevealingShowsTheSelectionOrTheHomeFolder) {
    auto store = browsingStore();
    take();
    store->browseSelection.set(home + "/Music");
    store->revealBrowseSelection();
    // With no selection, the home folder is revealed.
    store->browseSelection.set(std::nullopt);
    store->revealBrowseSelection();
    // The joined root of several volumes is no path: nothing is shown.
    store->browseSelection.set("");
    store->revealBrowseSelection();
    EXPECT_EQ(take(), (Lines{"reveal " + home + "/Music", "reveal " + home}));
}

}  // namespace
}  // namespace spanwell::testing
