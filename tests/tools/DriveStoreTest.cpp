/*
 * Runs the driver's store mode with a list of words and checks the events, breadcrumbs, console
 * lines and state it prints as JSON, plus what is left on disk. Each test builds files under the
 * fixture's home or root folder, then runs one word list; some also run the text form and look for
 * its lines. Words follow one another in a single run, so a later word acts on the state earlier
 * ones left; 'state' in the output is the end state, while 'states' holds one entry per 'state'
 * word.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/Settings.h"
#include "services/ProcessRunner.h"
#include "support/FileFixtures.h"
#include "support/TemporaryFolder.h"
#include "tools/DriveFixture.h"

using namespace spanwell;
using spanwell::testing::driveJson;
using spanwell::testing::makeFolder;
namespace fx = spanwell::testing;
using Json = nlohmann::ordered_json;
using spanwell::testing::readTestFile;
using spanwell::testing::writeTestFile;

namespace {

// Adds to the drive fixture the saved snapshot's path, an existence check and the ordered names of
// a run's events.
class DriveStore : public spanwell::testing::DriveFixture {
protected:
    std::string snapshotPath() const { return folder / "data/Ostrel/snapshot.plist"; }

    // stat follows links, so a link counts only when its target exists.
    bool exists(const std::string& path) const {
        struct stat status;
        return ::stat(path.c_str(), &status) == 0;
    }

    // Events are compared by name in order; their properties are checked one by one where they
    // matter.
    static std::vector<std::string> eventNames(const Json& out) {
        std::vector<std::string> names;
        for (const Json& event : out["events"]) names.push_back(event["name"]);
        return names;
    }
};

// Three launches: the first has nothing saved and scans in full, the second is stopped at once and
// shows the restored snapshot, the third replaces it by a full scan that sees the file added
// meanwhile.
TEST_F(DriveStore, TheFirstLaunchScansAndSavesTheNextRestoresAtOnceThenScansAgain) {
    file(home + "/Documents/a.bin", 3'000'000);
    file(home + "/Music/b.bin", 1'000'000);

    Json first = driveJson({"store", "launch"});
    EXPECT_EQ(eventNames(first), (std::vector<std::string>{"scan_started", "scan_completed"})) << first;
    EXPECT_EQ(first["events"][0]["properties"], (Json{{"type", "full"}}));
    const Json& completed = first["events"][1]["properties"];
    std::vector<std::string> keys;
    // ordered_json keeps insertion order, so collecting the keys also checks the order in which
    // the properties are written.
    for (const auto& [key, value] : completed.items()) keys.push_back(key);
    EXPECT_EQ(keys, (std::vector<std::string>{"type", "duration_ms", "file_count", "volume_count", "unreadable_dirs",
                                              "reclaimable_bytes", "health_score"}));
    EXPECT_EQ(completed["file_count"], 2);
    EXPECT_EQ(first["breadcrumbs"][0]["body"], "Full scan started");
    EXPECT_EQ(first["breadcrumbs"][1]["body"], "Full scan finished: 2 files");
    EXPECT_EQ(first["console"], (Json{"Spanwell: scan finished, 2 files"}));
    // After the first launch the store is idle, showing its own scan rather than a snapshot, with
    // one history sample.
    EXPECT_EQ(first["state"]["scanState"]["case"], "idle");
    EXPECT_EQ(first["state"]["fileCount"], 2);
    EXPECT_FALSE(first["state"]["isShowingSnapshot"].get<bool>());
    EXPECT_EQ(first["state"]["historySamples"], 1);
    EXPECT_TRUE(exists(snapshotPath()));

    // Stopped at once, the second launch shows what it restored.
    file(home + "/Documents/c.bin", 1'000'000);
    // c.bin is added before this stopped launch, yet the count stays at 2: what is shown comes
    // from the saved snapshot, not the disk.
    Json restored = driveJson({"store", "launch", "stop"});
    EXPECT_EQ(eventNames(restored), (std::vector<std::string>{"scan_started", "scan_cancelled"})) << restored;
    EXPECT_EQ(restored["state"]["scanState"]["case"], "cancelled");
    EXPECT_TRUE(restored["state"]["isShowingSnapshot"].get<bool>());
    EXPECT_EQ(restored["state"]["fileCount"], 2);

    // Linux keeps no change history, so the restored scan is replaced by a full scan.
    Json second = driveJson({"store", "launch"});
    EXPECT_EQ(eventNames(second), (std::vector<std::string>{"scan_started", "scan_completed"})) << second;
    EXPECT_EQ(second["events"][0]["properties"]["type"], "full");
    // 3 files: a.bin, b.bin and c.bin, now seen by the full scan.
    EXPECT_EQ(second["state"]["fileCount"], 3);
    EXPECT_FALSE(second["state"]["isShowingSnapshot"].get<bool>());
    EXPECT_EQ(second["state"]["historySamples"], 1);  // within the hour, the sample is replaced
}

TEST_F(DriveStore, ADuplicateSearchListsTheGroupsWithTheirKeepersAndPlansThem) {
    // The two copies share size and content arguments and differ only in the last argument; the
    // Downloads copy, made with the larger one, is expected to be the keeper.
    fx::sparseFile(home + "/Documents/report.pdf", 6'000'000, {{7, 'r'}}, 1'700'000'000);
    fx::sparseFile(home + "/Downloads/report.pdf", 6'000'000, {{7, 'r'}}, 1'700'000'500);

    Json out = driveJson({"store", "launch", "duplicates"});
    EXPECT_EQ(eventNames(out), (std::vector<std::string>{"scan_started", "scan_completed", "duplicates_started",
                                                         "duplicates_completed"}))
        << out;
    EXPECT_EQ(out["events"][3]["properties"]["group_count"], 1);
    // duplicate_bytes counts the copies beyond the keeper: 2 copies of 6,000,000 bytes leave
    // 6,000,000.
    EXPECT_EQ(out["events"][3]["properties"]["duplicate_bytes"], 6'000'000);
    const Json& state = out["state"];
    ASSERT_EQ(state["duplicates"].size(), 1u);
    const Json& copies = state["duplicates"][0]["copies"];
    ASSERT_EQ(copies.size(), 2u);
    EXPECT_EQ(copies[0], (Json{{"path", home + "/Downloads/report.pdf"}, {"isKeeper", true}}));
    EXPECT_EQ(copies[1], (Json{{"path", home + "/Documents/report.pdf"}, {"isKeeper", false}}));
    EXPECT_EQ(state["expandedDuplicateGroups"], Json::array({state["duplicates"][0]["id"]}));
    // The duplicates appear as the plan's last line, unselected with Review risk, so nothing is
    // removed unless staged.
    const Json& line = state["plan"].back();
    EXPECT_EQ(line["name"], "Duplicate files");
    EXPECT_EQ(line["bytes"], 6'000'000);
    EXPECT_EQ(line["risk"], "Review");
    EXPECT_FALSE(line["selected"].get<bool>());
    EXPECT_EQ(state["duplicateBytes"], 6'000'000);

    // The text form of the same search prints events as key=value pairs and the copies with the
    // home folder as ~.
    std::string text = runProcess(SPANWELL_DRIVE_PATH, {"store", "duplicates"}, false, std::chrono::seconds(60));
    EXPECT_NE(text.find("event duplicates_completed group_count=1 duplicate_bytes=6000000"), std::string::npos) << text;
    EXPECT_NE(text.find("    keep   ~/Downloads/report.pdf"), std::string::npos) << text;
    EXPECT_NE(text.find("    extra  ~/Documents/report.pdf"), std::string::npos) << text;
}

// A scan stopped at once applies nothing: no file count, no plan and no snapshot file; a later
// stop with nothing running adds no event and leaves the state cancelled.
TEST_F(DriveStore, AScanStoppedAtOnceEndsCancelledWithNothingApplied) {
    file(home + "/Documents/a.bin", 3'000'000);
    Json out = driveJson({"store", "scan", "stop"});
    EXPECT_EQ(eventNames(out), (std::vector<std::string>{"scan_started", "scan_cancelled"})) << out;
    EXPECT_EQ(out["events"][1]["properties"], (Json{{"type", "user"}}));
    EXPECT_EQ(out["state"]["scanState"]["case"], "cancelled");
    EXPECT_FALSE(out["state"]["hasScanned"].get<bool>());
    EXPECT_EQ(out["state"]["fileCount"], 0);
    EXPECT_TRUE(out["state"]["plan"].empty());
    EXPECT_FALSE(exists(snapshotPath()));

    Json idle = driveJson({"store", "stop"});
    EXPECT_TRUE(idle["events"].empty());
    EXPECT_EQ(idle["state"]["scanState"]["case"], "cancelled");
}

TEST_F(DriveStore, ARefreshMeasuresTheGivenFoldersAgain) {
    file(home + "/Documents/a.bin", 3'000'000);
    file(home + "/Music/b.bin", 1'000'000);
    ASSERT_EQ(driveJson({"store", "scan"})["state"]["fileCount"], 2);
    file(home + "/Documents/c.bin", 1'000'000);
    file(home + "/Music/d.bin", 1'000'000);

    // launch and stop restore the saved two-file scan first; the refresh then walks Documents
    // only, giving 2 + 1 = 3 files and one changed directory.
    Json out = driveJson({"store", "launch", "stop", "refresh", home + "/Documents", "state"});
    EXPECT_EQ(eventNames(out), (std::vector<std::string>{"scan_started", "scan_cancelled", "scan_started",
                                                         "scan_completed"}))
        << out;
    EXPECT_EQ(out["events"][2]["properties"], (Json{{"type", "incremental"}}));
    EXPECT_EQ(out["events"][3]["properties"]["changed_dirs"], 1);
    EXPECT_EQ(out["console"].back(), "Spanwell: incremental refresh \u2014 1 changed directory");
    EXPECT_EQ(out["states"][0]["fileCount"], 3);  // the new file in Music is not seen
    EXPECT_EQ(out["state"]["fileCount"], 3);
}

// The Downloads copy is kept and the Documents copy is removed directly, so nothing lands in the
// fixture's Trash.
TEST_F(DriveStore, KeepNewestTrashRestWithTheTrashOffDeletesTheExtraCopies) {
    fx::sparseFile(home + "/Documents/report.pdf", 6'000'000, {{7, 'r'}}, 1'700'000'000);
    fx::sparseFile(home + "/Downloads/report.pdf", 6'000'000, {{7, 'r'}}, 1'700'000'500);

    Json out = driveJson({"store", "launch", "duplicates", "stage", "duplicates", "clean", "--delete"});
    EXPECT_EQ(eventNames(out), (std::vector<std::string>{"scan_started", "scan_completed", "duplicates_started",
                                                         "duplicates_completed", "screen_viewed", "cleanup_confirm_shown",
                                                         "cleanup_started", "cleanup_completed"}))
        << out;
    // cleanup_started reports one action and the 6,000,000 pending bytes of the extra copy, with
    // the Trash off.
    EXPECT_EQ(out["events"][6]["properties"],
              (Json{{"use_trash", false}, {"action_count", 1}, {"pending_bytes", 6'000'000}}));
    const Json& completed = out["events"][7]["properties"];
    EXPECT_EQ(completed["items_removed"], 1);
    EXPECT_EQ(completed["use_trash"], false);
    EXPECT_EQ(completed["failure_count"], 0);
    EXPECT_GE(completed["duration_ms"].get<int64_t>(), 2000);  // the wait before measuring is real
    const Json& cleanup = out["state"]["cleanup"];
    EXPECT_EQ(cleanup["cleanupPhase"], "finished");
    EXPECT_EQ(cleanup["lastOutcome"]["itemsRemoved"], 1);
    EXPECT_EQ(cleanup["lastOutcome"]["failures"], Json::array());
    EXPECT_EQ(cleanup["finishedCleanup"], (Json{{"automatic", false}, {"usedTrash", false}}));
    EXPECT_TRUE(out["state"]["duplicates"].empty());
    EXPECT_TRUE(exists(home + "/Downloads/report.pdf"));
    EXPECT_FALSE(exists(home + "/Documents/report.pdf"));
    EXPECT_FALSE(exists(folder / "data/Trash/files/report.pdf"));

    // The same run in text prints what happens, then the outcome.
    fx::sparseFile(home + "/Documents/report.pdf", 6'000'000, {{7, 'r'}}, 1'700'000'000);
    // The Documents copy, written again just above, gives this text run a duplicate to remove; it
    // starts with scan instead of launch.
    const std::string text = runProcess(SPANWELL_DRIVE_PATH, {"store", "scan", "duplicates", "stage", "duplicates",
                                                              "clean", "--delete"},
                                        false, std::chrono::seconds(60));
    EXPECT_NE(text.find("event cleanup_started use_trash=false action_count=1 pending_bytes=6000000"),
              std::string::npos)
        << text;
    EXPECT_NE(text.find("log info Cleanup finished: 1 items, "), std::string::npos) << text;
    EXPECT_NE(text.find("outcome          1 items, "), std::string::npos) << text;
    EXPECT_FALSE(exists(home + "/Documents/report.pdf"));
}

// The file goes to the fixture's Trash; empty-trash then brings the trash size from at least its
// 201,000,000 bytes to 0 and removes it from data/Trash/files.
TEST_F(DriveStore, SelectedFilesGoToTheTrashWhichIsThenEmptied) {
    file(home + "/Movies/film.mov", 201'000'000);
    file(home + "/Movies/keep.mov", 201'000'000);
    Json out = driveJson({"store", "scan", "stage", "largeFiles", "--select", home + "/Movies/film.mov", "clean",
                      "--trash", "state", "empty-trash"});
    EXPECT_EQ(eventNames(out), (std::vector<std::string>{"scan_started", "scan_completed", "screen_viewed",
                                                         "cleanup_confirm_shown", "cleanup_started",
                                                         "cleanup_completed", "trash_emptied"}))
        << out;
    const Json& afterClean = out["states"][0]["cleanup"];
    // The state taken after clean still lists the staged trash action and only keep.mov among the
    // large files.
    EXPECT_EQ(afterClean["stagedActions"], (Json::array({{{"case", "trash"}, {"paths", {home + "/Movies/film.mov"}}}})));
    EXPECT_EQ(afterClean["largeFiles"], Json::array({home + "/Movies/keep.mov"}));
    EXPECT_GE(afterClean["trashBytes"].get<int64_t>(), 201'000'000);
    EXPECT_EQ(afterClean["finishedCleanup"], (Json{{"automatic", false}, {"usedTrash", true}}));
    EXPECT_EQ(out["events"][6]["properties"]["items"], 1);
    EXPECT_EQ(out["state"]["cleanup"]["trashBytes"], 0);
    EXPECT_TRUE(exists(home + "/Movies/keep.mov"));
    EXPECT_FALSE(exists(home + "/Movies/film.mov"));
    EXPECT_FALSE(exists(folder / "data/Trash/files/film.mov"));
}

// auto-clean removes the cache's app folder directly, without the Trash, while ~/.cache itself and
// the document outside it stay.
TEST_F(DriveStore, TheAutomaticCleanupEmptiesTheSafeCachesDirectly) {
    file(home + "/.cache/app/blob", 2'000'000);
    file(home + "/Documents/a.txt");
    Json out = driveJson({"store", "scan", "auto-clean"});
    EXPECT_EQ(eventNames(out), (std::vector<std::string>{"scan_started", "scan_completed", "auto_clean_started",
                                                         "cleanup_started", "cleanup_completed"}))
        << out;
    EXPECT_EQ(out["events"][3]["properties"]["use_trash"], false);
    EXPECT_EQ(out["state"]["cleanup"]["finishedCleanup"], (Json{{"automatic", true}, {"usedTrash", false}}));
    EXPECT_FALSE(exists(home + "/.cache/app"));
    EXPECT_TRUE(exists(home + "/.cache"));
    EXPECT_TRUE(exists(home + "/Documents/a.txt"));
}

// The driver reads the user's exclusions from the settings as the
// application does.
TEST_F(DriveStore, TheAutomaticCleanupLeavesTheExcludedFolders) {
    file(home + "/.cache/app/blob", 2'000'000);
    file(home + "/.cache/keep/model.bin", 2'000'000);
    // The exclusion is written with ~, and the driver must honour it in that form: keep stays
    // while app goes, with no failure reported.
    makeFolder(folder / "config/Ostrel");
    ASSERT_TRUE(Settings(folder / "config/Ostrel/settings.json")
                    .set("excludedPaths", std::vector<std::string>{"~/.cache/keep"}));
    Json out = driveJson({"store", "scan", "auto-clean"});
    EXPECT_EQ(out["state"]["cleanup"]["lastOutcome"]["failures"], Json::array()) << out;
    EXPECT_FALSE(exists(home + "/.cache/app"));
    EXPECT_TRUE(exists(home + "/.cache/keep/model.bin"));
}

// close-sheet comes while the cleanup is running; the test accepts either end of that race and
// only asks that the listed large files match the disk.
TEST_F(DriveStore, ClosingTheSheetWhileTheCleanerWorksKeepsTheModelInLineWithTheDisk) {
    file(home + "/Movies/film.mov", 201'000'000);
    Json out = driveJson({"store", "scan", "stage", "largeFiles", "--select", home + "/Movies/film.mov", "clean",
                      "--delete", "close-sheet"});
    EXPECT_EQ(eventNames(out), (std::vector<std::string>{"scan_started", "scan_completed", "screen_viewed",
                                                         "cleanup_confirm_shown", "cleanup_started",
                                                         "cleanup_sheet_closed"}))
        << out;
    EXPECT_EQ(out["events"][5]["properties"], (Json{{"phase", "running"}}));
    const Json& cleanup = out["state"]["cleanup"];
    // With the sheet closed mid-run, neither a phase nor an outcome is kept in the state.
    EXPECT_TRUE(cleanup["cleanupPhase"].is_null());
    EXPECT_TRUE(cleanup["lastOutcome"].is_null());
    // Stopped before or after its one item: listed exactly while it is still there.
    EXPECT_EQ(cleanup["largeFiles"].empty(), !exists(home + "/Movies/film.mov")) << cleanup;
}

// Three browsed items: a folder, which goes to the Trash; a single file, which is no tree node;
// and a pipe outside all scanned folders. Only the folder succeeds.
TEST_F(DriveStore, ABrowsedItemGoesToTheTrashOrSaysWhyNot) {
    file(home + "/Downloads/album/big.iso", 3'000'000);
    file(home + "/Downloads/loose.iso", 1'000);
    // A pipe outside every scanned folder, as a device node would be.
    makeFolder(folder / "outside");
    ASSERT_EQ(::mkfifo((folder / "outside/pipe").c_str(), 0600), 0);
    Json out = driveJson({"store", "scan", "trash-browse", home + "/Downloads/album", "trash-browse",
                          home + "/Downloads/loose.iso", "trash-browse", folder / "outside/pipe"});
    EXPECT_EQ(eventNames(out), (std::vector<std::string>{"scan_started", "scan_completed", "browse_item_trashed",
                                                         "browse_item_trash_failed", "browse_item_trash_failed"}))
        << out;
    EXPECT_TRUE(exists(folder / "data/Trash/files/album/big.iso"));
    // A file is no node of the size tree, and the pipe is in no scanned folder: both stay.
    EXPECT_TRUE(exists(home + "/Downloads/loose.iso"));
    EXPECT_TRUE(exists(folder / "outside/pipe"));
    // The selection follows the last browsed item, the pipe, and the outcome lists only that
    // item's failure.
    EXPECT_EQ(out["state"]["browseSelection"], folder / "outside/pipe");
    EXPECT_EQ(out["state"]["cleanup"]["lastOutcome"]["failures"],
              Json::array({folder / "outside/pipe \u2014 not listed by the scan"}));
    EXPECT_TRUE(out["state"]["cleanup"]["finishedCleanup"].is_null());
    // The tree's root never goes.
    EXPECT_TRUE(driveJson({"store", "scan", "trash-browse", "/"})["events"].size() == 2);
}

// A system clock.desktop under root and a damaged user copy of the same name: toggling that label
// emits no event and leaves the bytes unchanged, while note.desktop toggles to disabled.
TEST_F(DriveStore, ALoginItemWhoseFileIsDamagedIsLeftAsItIs) {
    makeFolder(root + "/etc/xdg/autostart");
    writeTestFile(root + "/etc/xdg/autostart/clock.desktop", "[Desktop Entry]\nType=Application\nExec=clock\n");
    makeFolder(folder / "config/autostart");
    writeTestFile(folder / "config/autostart/clock.desktop", "\x01 not an entry\n");
    writeTestFile(folder / "config/autostart/note.desktop", "[Desktop Entry]\nType=Application\nExec=note\n");

    Json out = driveJson({"store", "scan", "toggle-login", "clock.desktop", "toggle-login", "note.desktop"});
    EXPECT_EQ(eventNames(out), (std::vector<std::string>{"scan_started", "scan_completed", "login_item_toggled"}))
        << out;
    EXPECT_EQ(out["events"][2]["properties"], (Json{{"enabled", false}, {"user_scoped", true}}));
    EXPECT_EQ(readTestFile(folder / "config/autostart/clock.desktop"), std::optional<std::string>("\x01 not an entry\n"));
    EXPECT_EQ(out["state"]["cleanup"]["loginItems"],
              (Json::array({{{"label", "clock.desktop"}, {"isEnabled", true}},
                            {{"label", "note.desktop"}, {"isEnabled", false}}})));
}

// Each word list is malformed in one way: no operation, an unknown one, an extra argument, a
// missing or unknown stage, a refused --select, conflicting or unknown clean flags, or a missing
// or extra argument; each must be refused with 1.
TEST_F(DriveStore, RefusesUnknownOperations) {
    for (const auto& words : std::vector<std::vector<std::string>>{{"store"},
                                                                    {"store", "bogus"},
                                                                    {"store", "scan", "/tmp"},
                                                                    {"store", "stage"},
                                                                    {"store", "stage", "nowhere"},
                                                                    {"store", "stage", "duplicates", "--select", "a"},
                                                                    {"store", "clean", "--both"},
                                                                    {"store", "clean", "--trash", "--delete"},
                                                                    {"store", "trash-browse"},
                                                                    {"store", "toggle-login", "a", "b"}})
        EXPECT_EQ(runProcess(SPANWELL_DRIVE_PATH, words, true), "1") << ::testing::PrintToString(words);
}

}  // namespace
