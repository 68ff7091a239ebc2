/*
 * Runs the driver binary through scan, show and refresh and checks what it prints and saves under
 * the fixture's data folder. A helper runs the driver in a forked child whose outputs go to files,
 * so that child may first change its own mounts or the data folder. One test makes saving fail
 * three ways and expects status 1 with the measured result still printed; another runs six scans
 * at once and expects only the final files left.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <nlohmann/json.hpp>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "tools/DriveFixture.h"
#include "services/ProcessRunner.h"
#include "support/ChildProcesses.h"
#include "support/TemporaryFolder.h"

using namespace spanwell;
using spanwell::testing::driveJson;
namespace fx = spanwell::testing;
using Json = nlohmann::ordered_json;
using spanwell::testing::readTestFile;

class DriveScanCommands : public spanwell::testing::DriveFixture {
protected:
    // Exit status of the driver run with `words` in a child, after `prepare`
    // ran there (it returns false where its setup is not allowed: the status
    // is then 125); standard error goes to `errors`.
    int driveInChild(const std::vector<std::string>& words, const std::function<bool()>& prepare) {
        // Codes 125 to 127 keep a refused setup, a failed redirection and a failed exec apart from
        // the driver's own statuses; execv returns only on failure.
        return fx::runInChild([&] {
            if (!prepare()) return 125;
            // O_CLOEXEC closes these descriptors at exec, leaving only their copies on 1 and 2
            // open in the driver.
            int output = ::open((folder / "output").c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
            int errorOutput = ::open(errors.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
            if (output < 0 || errorOutput < 0 || ::dup2(output, 1) < 0 || ::dup2(errorOutput, 2) < 0) return 126;
            std::vector<char*> argv{const_cast<char*>(SPANWELL_DRIVE_PATH)};
            for (const std::string& word : words) argv.push_back(const_cast<char*>(word.c_str()));
            argv.push_back(nullptr);
            ::execv(SPANWELL_DRIVE_PATH, argv.data());
            return 127;
        });
    }

    std::string dataFolder = folder / "data/Ostrel";
    std::string errors = folder / "errors";
};

TEST_F(DriveScanCommands, ScanSavesWhatShowPrintsAndRefreshSeesAChangedFolder) {
    const int64_t documents = file(home + "/Documents/a.bin", 3'000'000);
    EXPECT_EQ(runProcess(SPANWELL_DRIVE_PATH, {"show"}, true), "1");  // nothing saved yet

    Json scanned = driveJson({"scan"});
    EXPECT_EQ(scanned["measuredBytes"], documents);
    EXPECT_EQ(scanned["roots"].size(), 1u);
    EXPECT_EQ(scanned["stages"].front(), "Reading volumes");
    for (const char* key : {"fileCount", "unreadableDirectories", "categories", "temporaryItems", "largeFiles",
                            "volumes", "seconds", "scanSeconds"})
        EXPECT_TRUE(scanned.contains(key)) << key;
    // Until the result was ready, then with its save.
    EXPECT_LE(scanned["scanSeconds"].get<double>(), scanned["seconds"].get<double>());

    // Reads the saved plist with Python's plistlib and prints its version and the number of
    // entries under 'scan', separated by one space.
    std::string python = runProcess("/usr/bin/python3",
                                    {"-c", "import plistlib,sys; d=plistlib.load(open(sys.argv[1],'rb')); "
                                           "print(d['version'], len(d['scan']), end='')",
                                     folder / "data/Ostrel/snapshot.plist"},
                                    false);
    EXPECT_EQ(python, "6 18");

    // Timing and stage keys differ between runs, so they are dropped from both before the
    // comparison; show must print everything else as scan did.
    Json shown = driveJson({"show"});
    scanned.erase("stages");
    scanned.erase("seconds");
    scanned.erase("scanSeconds");
    shown.erase("seconds");
    EXPECT_EQ(shown, scanned);

    const int64_t added = file(home + "/Documents/new/b.bin", 2'000'000);
    // Refreshing only the new folder, given with a trailing slash, must still add exactly its one
    // file to the total, documents plus added.
    Json refreshed = driveJson({"refresh", home + "/Documents/new/"});
    EXPECT_EQ(refreshed["measuredBytes"], documents + added);
    EXPECT_EQ(driveJson({"show"})["fileCount"], 2);
}

TEST_F(DriveScanCommands, ScanAndRefreshFailWhenTheScanCannotBeSaved) {
    file(home + "/Documents/a.bin", 100'000);
    ASSERT_EQ(runProcess(SPANWELL_DRIVE_PATH, {"scan"}, true), "0");  // a saved scan for refresh to start from
    const std::string saved = readTestFile(dataFolder + "/snapshot.plist").value_or("");
    ASSERT_FALSE(saved.empty());

    // The data folder read-only, in a mount namespace of the child's own.
    auto readOnlyDataFolder = [this] {
        std::string reason;
        // A bind mount of the folder onto itself, then a read-only remount of that bind, affects
        // only this child's private mount namespace; false here becomes status 125.
        return fx::privateMounts(reason) &&
               ::mount(dataFolder.c_str(), dataFolder.c_str(), nullptr, MS_BIND, nullptr) == 0 &&
               ::mount(nullptr, dataFolder.c_str(), nullptr, MS_REMOUNT | MS_BIND | MS_RDONLY, nullptr) == 0;
    };
    struct Case {
        const char* name;
        std::vector<std::string> words;
        std::function<bool()> prepare;
    } cases[] = {
        {"refresh into a read-only data folder", {"refresh", home + "/Documents/"}, readOnlyDataFolder},
        {"scan into a read-only data folder", {"scan"}, readOnlyDataFolder},
        {"scan with a folder in the saved scan's place",
         {"scan"},
         [this] {
             return ::rename((dataFolder + "/snapshot.plist").c_str(), (folder / "kept.plist").c_str()) == 0 &&
                    ::mkdir((dataFolder + "/snapshot.plist").c_str(), 0700) == 0;
         }},
    };
    // Set when a case's setup was refused; the other cases still run and the skip is reported only
    // at the end.
    bool skipped = false;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        int status = driveInChild(c.words, c.prepare);
        if (status == 125) {
            skipped = true;
            continue;
        }
        // Each failing save must end with status 1, name the failure on standard error, and still
        // have printed the measured result.
        EXPECT_EQ(status, 1);
        EXPECT_NE(readTestFile(errors).value_or("").find("could not save the scan"), std::string::npos);
        EXPECT_NE(readTestFile(folder / "output").value_or("").find("measured"), std::string::npos);
    }
    // Only the folder case's setup outlives its child: a directory must still stand where the
    // snapshot was, and the moved file must equal the copy taken before.
    struct stat status {};
    ASSERT_EQ(::lstat((dataFolder + "/snapshot.plist").c_str(), &status), 0);
    EXPECT_TRUE(S_ISDIR(status.st_mode));
    EXPECT_EQ(readTestFile(folder / "kept.plist"), saved);
    if (skipped) GTEST_SKIP() << "no private read-only mount here; only the folder case ran";
}

// Scans run at once, by the driver and through the store, each save their
// results; when they are done, the data and settings folders hold those
// files alone (the settings' lock file is kept on purpose), and no
// temporary file of a save is left behind.
TEST_F(DriveScanCommands, ScansRunAtOnceLeaveNoTemporaryFileBehind) {
    // 300 files of 8,192 bytes, file i in folder f(i % 30), so f0 holds g0, g30, and so on up to
    // g270.
    for (int i = 0; i < 300; ++i) file(home + "/f" + std::to_string(i % 30) + "/g" + std::to_string(i), 8'192);
    std::vector<std::thread> runs;
    std::vector<std::string> statuses(6);
    for (size_t i = 0; i < statuses.size(); ++i)
        runs.emplace_back([&, i] {
            // Odd runs use the plain scan command and even runs the store's scan, so both save
            // paths run side by side.
            const std::vector<std::string> words =
                i % 2 ? std::vector<std::string>{"scan"} : std::vector<std::string>{"store", "scan"};
            statuses[i] = runProcess(SPANWELL_DRIVE_PATH, words, true);
        });
    for (std::thread& run : runs) run.join();
    for (const std::string& status : statuses) EXPECT_EQ(status, "0");

    auto names = [](const std::string& path) {
        std::set<std::string> found;
        for (const auto& entry : std::filesystem::directory_iterator(path)) found.insert(entry.path().filename());
        return found;
    };
    // Only the final files may remain: any temporary file of a save left in either folder makes
    // these sets differ.
    EXPECT_EQ(names(dataFolder), (std::set<std::string>{"history.json", "snapshot.plist"}));
    EXPECT_EQ(names(folder / "config/Ostrel"), (std::set<std::string>{".settings.json.lock", "settings.json"}));
}
