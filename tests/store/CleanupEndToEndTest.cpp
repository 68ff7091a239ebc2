// The whole road of a cleanup on real threads and real files: a full scan, a
// duplicate search, "Keep Newest, Trash Rest" with the Trash switched off,
// an automatic cleanup of the safe items, and emptying the Trash; and staged
// items that changed on disk before their run.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <mutex>
#include <string>
#include <thread>
#include <unordered_set>
#include <vector>

#include "kit/RunLoopExecutor.h"
#include "platform/Trash.h"
#include "scan/SnapshotStore.h"
#include "store/OstrelStore.h"
#include "store/SystemStorePorts.h"
#include "support/CleanupFixtures.h"
#include "support/FileFixtures.h"

namespace spanwell::testing {
namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

// Waits until the task the store holds in `field` (read on the loop) has ended.
template <class Read>
void waitFor(RunLoopExecutor& loop, Read read) {
    const auto deadline = std::chrono::steady_clock::now() + 120s;
    while (!runOnLoop(loop, [&] {
        const std::optional<TaskHandle> task = read();
        return task && task->isFinished();
    })) {
        ASSERT_LT(std::chrono::steady_clock::now(), deadline) << "the task never ended";
        std::this_thread::sleep_for(10ms);
    }
}

void dated(const std::string& path, double unixTime) {
    fs::last_write_time(path, fs::file_time_type::clock::from_sys(std::chrono::system_clock::time_point(
                                  std::chrono::seconds(static_cast<int64_t>(unixTime)))));
}

// A store wired to this machine over a sandboxed home, on a run loop with
// real worker threads; the events it sends and the cleanups it finishes.
class CleanupEndToEnd : public ::testing::Test {
protected:
    void TearDown() override {
        if (store) runOnLoop(loop, [&] { store.reset(); });
        SnapshotStore::waitForBackgroundSaves();
    }

    void makeStore() {
        runOnLoop(loop, [&] {
            StorePorts ports = systemStorePorts(nullptr, Layout::current(), settings);
            ports.output.capture = [&](const std::string& event, const EventProperties&) {
                std::lock_guard hold(mutex);
                events.push_back(event);
            };
            ports.output.log = {};
            ports.output.console = {};
            store = OstrelStore::create(loop, workers, std::move(ports));
            store->finishedCleanup.observe([&] { finished.push_back(*store->finishedCleanup.get()); });
        });
    }

    HomeSandbox sandbox;
    const std::string home = sandbox.home();
    Settings settings{sandbox / "settings.json"};
    RunLoopExecutor loop;
    ThreadWorkers workers;
    std::mutex mutex;
    std::vector<std::string> events;
    std::vector<FinishedCleanup> finished;  // on the loop
    std::shared_ptr<OstrelStore> store;
};

TEST_F(CleanupEndToEnd, TheKeepersAloneRemainAndTheSavedScanNoLongerListsWhatWent) {
    // Two groups of identical files; the newest of each is its keeper. The
    // big pair is also listed among the large files.
    const int64_t big = 201'000'000;
    sizedFile(home + "/Downloads/disk.img", big);
    sizedFile(home + "/Documents/disk.img", big);
    dated(home + "/Downloads/disk.img", 1'700'000'500);
    dated(home + "/Documents/disk.img", 1'700'000'000);
    testing::sparseFile(home + "/Music/song.flac", 6'000'000, {{9, 's'}}, 1'700'000'900);
    testing::sparseFile(home + "/Documents/song.flac", 6'000'000, {{9, 's'}}, 1'700'000'100);
    testing::sparseFile(home + "/Desktop/song copy.flac", 6'000'000, {{9, 's'}}, 1'700'000'200);
    writeTestFile(home + "/Documents/notes.txt", "mine");
    // Caches the safe plan items empty (the catalogue lists rows over a
    // megabyte); one holds a link to a tree outside.
    sizedFile(sandbox.cache() + "/thumbnails/a.png", 2'000'000);
    sizedFile(sandbox.cache() + "/some-app/blob", 2'000'000);
    sizedFile(home + "/.npm/_cacache/index", 2'000'000);
    makeVictimTree(sandbox / "outside");
    fs::create_symlink(sandbox / "outside", sandbox.cache() + "/outside-link");
    const std::string outsideBefore = treeFingerprint(sandbox / "outside");
    // Something already in the Trash.
    writeTestFile(home + "/old.txt", "old");
    ASSERT_TRUE(Trash(home + "/.local/share/Trash").moveToTrash(home + "/old.txt"));

    makeStore();

    runOnLoop(loop, [&] { store->startFullScan(); });
    waitFor(loop, [&] { return store->scanTask.get(); });
    runOnLoop(loop, [&] { store->startDuplicateSearch(); });
    waitFor(loop, [&] { return store->duplicateTask.get(); });
    ASSERT_EQ(runOnLoop(loop, [&] { return store->duplicates->size(); }), 2u);
    // The scan lists the caches and the big copy before anything goes.
    ASSERT_EQ(runOnLoop(loop, [&] { return store->scan->largeFiles.size(); }), 2u);
    ASSERT_TRUE(runOnLoop(loop, [&] {
        const std::vector<TempItem>& items = store->scan->temporaryItems;
        return std::any_of(items.begin(), items.end(), [](const TempItem& i) { return i.name == "Application caches"; });
    }));

    // "Keep Newest, Trash Rest" with "useTrash" off.
    runOnLoop(loop, [&] {
        store->screen.set(Screen::duplicates);
        store->prepareCleanup();
        store->startCleanup(false);
    });
    waitFor(loop, [&] { return store->cleanupTask.get(); });
    runOnLoop(loop, [&] {
        EXPECT_TRUE(store->duplicates->empty());
        EXPECT_EQ(store->cleanupPhase.get(), std::optional<CleanupPhase>(CleanupPhase::finished));
        store->closeCleanupSheet();
        store->runAutoClean(false);
    });
    waitFor(loop, [&] { return store->cleanupTask.get(); });
    const TaskHandle emptying = runOnLoop(loop, [&] { return store->emptyTrash(); });
    waitFor(loop, [&] { return std::optional<TaskHandle>(emptying); });
    const CleanupOutcome emptied = runOnLoop(loop, [&] { return *store->lastOutcome.get(); });
    SnapshotStore::waitForBackgroundSaves();

    // On disk: the keepers, the user's own file, the emptied cache folders,
    // an empty Trash, and the tree behind the link untouched.
    for (const char* kept : {"/Downloads/disk.img", "/Music/song.flac", "/Documents/notes.txt"})
        EXPECT_TRUE(existsNoFollow(home + kept)) << kept;
    for (const char* gone : {"/Documents/disk.img", "/Documents/song.flac", "/Desktop/song copy.flac"})
        EXPECT_FALSE(existsNoFollow(home + gone)) << gone;
    EXPECT_TRUE(fs::is_empty(sandbox.cache()));
    EXPECT_TRUE(fs::is_empty(home + "/.npm/_cacache"));
    EXPECT_TRUE(fs::is_empty(sandbox.trash() + "/files"));
    EXPECT_TRUE(fs::is_empty(sandbox.trash() + "/info"));
    EXPECT_EQ(treeFingerprint(sandbox / "outside"), outsideBefore);
    EXPECT_EQ(emptied.itemsRemoved, 1);
    EXPECT_TRUE(emptied.failures.empty());

    // What the store told, in the order of the road.
    {
        std::lock_guard hold(mutex);
        EXPECT_EQ(events, (std::vector<std::string>{
                              "scan_started", "scan_completed", "duplicates_started", "duplicates_completed",
                              "screen_viewed", "cleanup_confirm_shown", "cleanup_started", "cleanup_completed",
                              "cleanup_sheet_closed", "auto_clean_started", "cleanup_started", "cleanup_completed",
                              "trash_emptied"}));
    }
    ASSERT_EQ(finished.size(), 2u);
    EXPECT_FALSE(finished[0].automatic);
    EXPECT_FALSE(finished[0].usedTrash);
    EXPECT_EQ(finished[0].outcome.itemsRemoved, 3);
    EXPECT_TRUE(finished[0].outcome.failures.empty());
    EXPECT_TRUE(finished[1].automatic);
    EXPECT_FALSE(finished[1].usedTrash);
    EXPECT_TRUE(finished[1].outcome.failures.empty());

    // The saved scan, read back, lists what is left only.
    const std::optional<ScanResult> saved = SnapshotStore::load();
    ASSERT_TRUE(saved);
    ASSERT_EQ(saved->largeFiles.size(), 1u);
    EXPECT_EQ(saved->largeFiles[0].url.path, home + "/Downloads/disk.img");
    for (const TempItem& item : saved->temporaryItems)
        for (const FileURL& url : item.urls) {
            EXPECT_FALSE(url.path.starts_with(sandbox.cache())) << item.name;
            EXPECT_FALSE(url.path.starts_with(home + "/.npm")) << item.name;
        }
    EXPECT_EQ(saved->trashBytes, 0);
}

TEST_F(CleanupEndToEnd, StagedItemsThatChangedBeforeTheRunFailClearlyAndNothingElseIsTouched) {
    sizedFile(home + "/.npm/_cacache/index", 2'000'000);
    makeFolder(home + "/Documents");
    writeTestFile(home + "/Documents/vanishing.txt", "soon gone");
    testing::sparseFile(home + "/Music/song.flac", 6'000'000, {{9, 's'}}, 1'700'000'900);
    testing::sparseFile(home + "/Documents/song.flac", 6'000'000, {{9, 's'}}, 1'700'000'100);
    makeVictimTree(sandbox / "outside");
    const std::string outsideBefore = treeFingerprint(sandbox / "outside");
    makeStore();
    runOnLoop(loop, [&] {
        // The scan on show lists the cache place and the file.
        ScanResult listed = store->scan.get();
        listed.temporaryItems = {{"npm, yarn and pnpm caches", {FileURL(home + "/.npm/_cacache")}, 2'000'000, "Safe"}};
        listed.largeFiles = {{FileURL(home + "/Documents/vanishing.txt"),
                              testing::allocatedBytesOf(home + "/Documents/vanishing.txt"), Date{}, "TXT"}};
        store->scan.set(listed);
        store->duplicates.set({DuplicateGroup{"s", "song.flac", 6'000'000,
                                              {{FileURL(home + "/Music/song.flac"), Date::fromUnix(1'700'000'900), true},
                                               {FileURL(home + "/Documents/song.flac"), Date::fromUnix(1'700'000'100), false}}}});
        store->stagedActions.set({
            PlanAction::deleteContents({FileURL(home + "/.npm/_cacache")}),
            PlanAction::trash({FileURL(home + "/Documents/vanishing.txt"), FileURL(home + "/Documents/song.flac")}),
        });
    });
    // Between staging and the run: the cache folder becomes a link to a
    // tree outside, a staged file vanishes, and the keeper is written again.
    fs::rename(home + "/.npm/_cacache", home + "/.npm/moved");
    fs::create_symlink(sandbox / "outside", home + "/.npm/_cacache");
    fs::remove(home + "/Documents/vanishing.txt");
    testing::sparseFile(home + "/Music/song.flac", 6'000'000, {{9, 's'}}, 1'700'009'000);
    runOnLoop(loop, [&] { store->startCleanup(false); });
    waitFor(loop, [&] { return store->cleanupTask.get(); });

    const CleanupOutcome outcome = runOnLoop(loop, [&] { return *store->lastOutcome.get(); });
    EXPECT_EQ(outcome.itemsRemoved, 0);
    EXPECT_EQ(outcome.failures,
              (std::vector<std::string>{"~/.npm/_cacache \u2014 changed since it was listed", "~/Documents/vanishing.txt",
                                        "~/Documents/song.flac \u2014 the copy kept of it is gone or changed"}));
    EXPECT_FALSE(outcome.cancelled);
    EXPECT_EQ(treeFingerprint(sandbox / "outside"), outsideBefore);
    EXPECT_TRUE(existsNoFollow(home + "/.npm/moved/index"));
    EXPECT_TRUE(existsNoFollow(home + "/Documents/song.flac"));
    EXPECT_TRUE(existsNoFollow(home + "/Music/song.flac"));
}

// "Uninstall Completely" of applications named like folders the desktop
// shares takes the applications and their own places, lists each place in
// the confirmation, and leaves the shared folders where they are; the
// user's menu entry that started only a removed application goes with it.
TEST_F(CleanupEndToEnd, UninstallingAnApplicationLeavesTheDesktopsSharedFolders) {
    const std::string apps = home + "/Applications";
    for (const char* name : {"keyrings.AppImage", "autostart.AppImage", "Tool.AppImage"}) {
        sizedFile(apps + "/" + name, 65'536);
        fs::permissions(apps + "/" + name, fs::perms::owner_all);
    }
    sizedFile(home + "/.local/share/keyrings/login.keyring", 4'096);
    makeFolder(home + "/.config/autostart");
    makeFolder(home + "/.local/share/applications");
    writeTestFile(home + "/.config/autostart/clock.desktop", "[Desktop Entry]\nType=Application\nExec=/bin/true\n");
    sizedFile(home + "/.cache/keyrings/blob", 8'192);
    sizedFile(home + "/.config/tool/settings", 4'096);
    const std::string entries = home + "/.local/share/applications";
    writeTestFile(entries + "/tool.desktop", "[Desktop Entry]\nType=Application\nExec=" + apps + "/Tool.AppImage %U\n");
    writeTestFile(entries + "/tool-env.desktop",
                  "[Desktop Entry]\nType=Application\nExec=env A=1 " + apps + "/Tool.AppImage\n");
    const std::string sharedBefore =
        treeFingerprint(home + "/.local/share/keyrings") + treeFingerprint(home + "/.config/autostart");
    makeStore();
    runOnLoop(loop, [&] { store->startFullScan(); });
    waitFor(loop, [&] { return store->scanTask.get(); });

    const std::vector<PendingSummaryRow> rows = runOnLoop(loop, [&] {
        std::unordered_set<FileURL> every;
        for (const InstalledApp& app : store->scan->apps) every.insert(app.url);
        store->selectedApps.set(every);
        store->screen.set(Screen::apps);
        store->prepareCleanup();
        return store->pendingSummary.get();
    });
    std::vector<std::string> details;
    for (const PendingSummaryRow& row : rows) details.push_back(row.name + " " + row.detail);
    std::sort(details.begin(), details.end());
    EXPECT_EQ(details, (std::vector<std::string>{
                           "Menu entry of Tool ~/.local/share/applications/tool.desktop",
                           "Support files of Tool ~/.config/tool",
                           "Support files of keyrings ~/.cache/keyrings",
                           "Tool ~/Applications/Tool.AppImage",
                           "autostart ~/Applications/autostart.AppImage",
                           "keyrings ~/Applications/keyrings.AppImage",
                       }));
    runOnLoop(loop, [&] { store->startCleanup(true); });
    waitFor(loop, [&] { return store->cleanupTask.get(); });

    const CleanupOutcome outcome = runOnLoop(loop, [&] { return *store->lastOutcome.get(); });
    EXPECT_TRUE(outcome.failures.empty());
    EXPECT_EQ(outcome.itemsTrashed, 6);
    EXPECT_EQ(treeFingerprint(home + "/.local/share/keyrings") + treeFingerprint(home + "/.config/autostart"),
              sharedBefore);
    for (const char* gone : {"/Applications/keyrings.AppImage", "/Applications/autostart.AppImage",
                             "/Applications/Tool.AppImage", "/.cache/keyrings", "/.config/tool",
                             "/.local/share/applications/tool.desktop"})
        EXPECT_FALSE(existsNoFollow(home + gone)) << gone;
    EXPECT_TRUE(existsNoFollow(entries + "/tool-env.desktop"));
}

// A restored saved scan lists a large file that has since become a folder of
// the user's files, and one outside every scanned folder (a crafted or stale
// file): neither is touched, each failure says why, and both stay listed.
TEST_F(CleanupEndToEnd, ARestoredScansEntriesThatChangedOrLieOutsideStayAndSayWhy) {
    const std::string film = home + "/Downloads/film.mkv";
    sizedFile(film, 300'000);
    const int64_t listedBytes = testing::allocatedBytesOf(film);
    fs::remove(film);
    writeFixtureFile(film + "/thesis.tex", "years of work");
    makeVictimTree(sandbox / "outside");
    const std::string outsideBefore = treeFingerprint(sandbox / "outside");
    makeStore();
    runOnLoop(loop, [&] {
        ScanResult saved = ScanResult::empty();
        saved.largeFiles = {{FileURL(film), listedBytes, Date{}, "MKV"},
                            {FileURL(sandbox / "outside/a.txt"), 4'096, Date{}, "TXT"}};
        store->applyScan(saved, true);
        store->selectedLargeFiles.set({FileURL(film), FileURL(sandbox / "outside/a.txt")});
        store->screen.set(Screen::largeFiles);
        store->prepareCleanup();
        store->startCleanup(false);
    });
    waitFor(loop, [&] { return store->cleanupTask.get(); });

    const CleanupOutcome outcome = runOnLoop(loop, [&] { return *store->lastOutcome.get(); });
    EXPECT_EQ(outcome.itemsRemoved, 0);
    EXPECT_EQ(outcome.failures, (std::vector<std::string>{"~/Downloads/film.mkv \u2014 changed since it was listed",
                                                          sandbox / "outside/a.txt \u2014 outside the scanned folders"}));
    EXPECT_EQ(readTestFile(film + "/thesis.tex"), std::optional<std::string>("years of work"));
    EXPECT_TRUE(treeFingerprint(sandbox / "outside") == outsideBefore);
    EXPECT_EQ(runOnLoop(loop, [&] { return store->scan->largeFiles.size(); }), 2u);
}

// A restored saved scan lists a disk image without telling which file it
// was, since replaced by another file of the same size, and names the
// user's documents as an application. Deleted directly, from the Large
// Files and the Applications screens: neither is touched, and each failure
// says why.
TEST_F(CleanupEndToEnd, ARestoredScansUnidentifiedFileAndUnlistableApplicationStay) {
    const std::string image = home + "/Downloads/disk.img";
    sizedFile(image, 300'000);
    const int64_t listedBytes = testing::allocatedBytesOf(image);
    sizedFile(image + ".other", 300'000);
    fs::rename(image + ".other", image);
    ASSERT_EQ(testing::allocatedBytesOf(image), listedBytes);
    const std::string documents = home + "/Documents";
    writeFixtureFile(documents + "/thesis.tex", "years of work");
    const std::string before = treeFingerprint(home + "/Downloads") + treeFingerprint(documents);
    struct stat status;
    ASSERT_EQ(::lstat(documents.c_str(), &status), 0);
    makeStore();
    const auto clean = [&](Screen screen) {
        runOnLoop(loop, [&] {
            ScanResult saved = ScanResult::empty();
            saved.largeFiles = {{FileURL(image), listedBytes, Date{}, "Disk image"}};
            InstalledApp app;
            app.url = FileURL(documents);
            app.name = "Documents";
            app.bytes = 4'096;
            app.device = static_cast<uint64_t>(status.st_dev);
            app.inode = static_cast<uint64_t>(status.st_ino);
            app.isFolder = true;
            saved.apps = {app};
            store->applyScan(saved, true);
            store->selectedLargeFiles.set({FileURL(image)});
            store->selectedApps.set({FileURL(documents)});
            store->screen.set(screen);
            store->prepareCleanup();
            store->startCleanup(false);
        });
        waitFor(loop, [&] { return store->cleanupTask.get(); });
        return runOnLoop(loop, [&] {
            CleanupOutcome outcome = *store->lastOutcome.get();
            store->closeCleanupSheet();
            return outcome;
        });
    };
    const CleanupOutcome file = clean(Screen::largeFiles);
    EXPECT_EQ(file.itemsRemoved, 0);
    EXPECT_EQ(file.failures,
              std::vector<std::string>{"~/Downloads/disk.img \u2014 listed without telling which file it is; scan again"});
    const CleanupOutcome app = clean(Screen::apps);
    EXPECT_EQ(app.itemsRemoved, 0);
    EXPECT_EQ(app.failures, std::vector<std::string>{"~/Documents \u2014 not listed by the scan"});
    EXPECT_EQ(treeFingerprint(home + "/Downloads") + treeFingerprint(documents), before);
}

// A folder the user excluded inside the cache folder stays, whichever road
// empties the cache: the dashboard's plan, the Temporary Files screen or the
// automatic cleanup.
TEST_F(CleanupEndToEnd, EveryRoadThatEmptiesACacheLeavesTheExcludedFolders) {
    sizedFile(sandbox.cache() + "/keep/model.bin", 2'000'000);
    writeTestFile(sandbox.cache() + "/keep/notes.txt", "mine");
    ASSERT_TRUE(settings.set("excludedPaths", std::vector<std::string>{"~/.cache/keep/"}));
    makeStore();

    enum class Road { dashboard, temporaryFiles, automatic };
    for (Road road : {Road::dashboard, Road::temporaryFiles, Road::automatic}) {
        SCOPED_TRACE(static_cast<int>(road));
        sizedFile(sandbox.cache() + "/app/blob", 2'000'000);
        runOnLoop(loop, [&] { store->startFullScan(); });
        waitFor(loop, [&] { return store->scanTask.get(); });
        runOnLoop(loop, [&] {
            if (store->cleanupPhase.get()) store->closeCleanupSheet();
            if (road == Road::automatic) {
                store->runAutoClean(false);
                return;
            }
            store->screen.set(road == Road::dashboard ? Screen::dashboard : Screen::temporary);
            store->selectedTempItems.set({"Application caches"});
            store->prepareCleanup();
            store->startCleanup(false);
        });
        waitFor(loop, [&] { return store->cleanupTask.get(); });
        const CleanupOutcome outcome = runOnLoop(loop, [&] { return store->lastOutcome->value_or(CleanupOutcome{}); });
        EXPECT_TRUE(outcome.failures.empty()) << outcome.failures.front();
        EXPECT_GE(outcome.itemsRemoved, 1);
        EXPECT_FALSE(existsNoFollow(sandbox.cache() + "/app"));
        EXPECT_TRUE(existsNoFollow(sandbox.cache() + "/keep/model.bin"));
        EXPECT_EQ(readTestFile(sandbox.cache() + "/keep/notes.txt"), "mine");
    }
}

// With XDG_CACHE_HOME set to ~/.local, the automatic cleanup refuses the
// cache place, says so, and the keyrings, the Trash and Spanwell's own data
// stay.
TEST_F(CleanupEndToEnd, ACacheFolderHoldingTheUsersDataIsRefusedAndReported) {
    ScopedEnvironmentVariable cacheHome("XDG_CACHE_HOME", home + "/.local");
    sizedFile(home + "/.local/share/fonts/big.ttf", 2'000'000);
    makeFolder(home + "/.local/share/keyrings");
    writeTestFile(home + "/.local/share/keyrings/login.keyring", "secret");
    writeTestFile(home + "/old.txt", "old");
    ASSERT_TRUE(Trash(sandbox.trash()).moveToTrash(home + "/old.txt"));
    const std::string keyrings = treeFingerprint(home + "/.local/share/keyrings");
    const std::string trash = treeFingerprint(sandbox.trash());
    makeStore();
    runOnLoop(loop, [&] { store->startFullScan(); });
    waitFor(loop, [&] { return store->scanTask.get(); });

    runOnLoop(loop, [&] { store->runAutoClean(false); });
    waitFor(loop, [&] { return store->cleanupTask.get(); });
    SnapshotStore::waitForBackgroundSaves();
    const CleanupOutcome outcome = runOnLoop(loop, [&] { return store->lastOutcome->value_or(CleanupOutcome{}); });
    EXPECT_NE(std::find(outcome.failures.begin(), outcome.failures.end(), "~/.local"), outcome.failures.end());
    EXPECT_EQ(outcome.itemsRemoved, 0);
    EXPECT_EQ(treeFingerprint(home + "/.local/share/keyrings"), keyrings);
    EXPECT_EQ(treeFingerprint(sandbox.trash()), trash);
    EXPECT_TRUE(existsNoFollow(home + "/.local/share/fonts/big.ttf"));
    EXPECT_TRUE(existsNoFollow(home + "/.local/share/Ostrel/snapshot.plist"));
}

}  // namespace
}  // namespace spanwell::testing
