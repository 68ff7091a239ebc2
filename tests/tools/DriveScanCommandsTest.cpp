#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "tools/DriveFixture.h"
#include "services/ProcessRunner.h"
#include "support/TemporaryFolder.h"

using namespace spanwell;
using Json = nlohmann::ordered_json;

class DriveScanCommands : public spanwell::testing::DriveFixture {};

TEST_F(DriveScanCommands, ScanSavesWhatShowPrintsAndRefreshSeesAChangedFolder) {
    const int64_t documents = file(home + "/Documents/a.bin", 3'000'000);
    EXPECT_EQ(runProcess(SPANWELL_DRIVE_PATH, {"show"}, true), "1");  // nothing saved yet

    Json scanned = drive({"scan"});
    EXPECT_EQ(scanned["measuredBytes"], documents);
    EXPECT_EQ(scanned["roots"].size(), 1u);
    EXPECT_EQ(scanned["stages"].front(), "Reading volumes");
    for (const char* key : {"fileCount", "unreadableDirectories", "categories", "temporaryItems", "largeFiles",
                            "volumes", "seconds"})
        EXPECT_TRUE(scanned.contains(key)) << key;

    std::string python = runProcess("/usr/bin/python3",
                                    {"-c", "import plistlib,sys; d=plistlib.load(open(sys.argv[1],'rb')); "
                                           "print(d['version'], len(d['scan']), end='')",
                                     folder / "data/Ostrel/snapshot.plist"},
                                    false);
    EXPECT_EQ(python, "6 18");

    Json shown = drive({"show"});
    scanned.erase("stages");
    scanned.erase("seconds");
    shown.erase("seconds");
    EXPECT_EQ(shown, scanned);

    const int64_t added = file(home + "/Documents/new/b.bin", 2'000'000);
    Json refreshed = drive({"refresh", home + "/Documents/new/"});
    EXPECT_EQ(refreshed["measuredBytes"], documents + added);
    EXPECT_EQ(drive({"show"})["fileCount"], 2);
}
