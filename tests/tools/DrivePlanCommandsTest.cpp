/*
 * Runs the drive tool under DriveFixture's environment. It checks that plan needs a saved scan and
 * lists caches first with a bounded health score, and that history sorts samples by date and
 * derives a free-space event.
 */
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "platform/AtomicFile.h"
#include "tools/DriveFixture.h"
#include "services/ProcessRunner.h"
#include "support/FileFixtures.h"
#include "support/TemporaryFolder.h"

using namespace spanwell;
using spanwell::testing::driveJson;
using spanwell::testing::makeFolder;
using Json = nlohmann::ordered_json;

class DrivePlanCommands : public spanwell::testing::DriveFixture {};

TEST_F(DrivePlanCommands, PlanScoresTheSavedScanAndListsItsCaches) {
    EXPECT_EQ(runProcess(SPANWELL_DRIVE_PATH, {"plan"}, true), "1");  // nothing saved yet
    const int64_t cached = file(home + "/.cache/viewer/blob.bin", 3'000'000);
    driveJson({"scan"});

    Json plan = driveJson({"plan"});
    ASSERT_TRUE(plan["items"].is_array()) << plan;
    ASSERT_FALSE(plan["items"].empty()) << plan;
    const Json& caches = plan["items"][0];
    EXPECT_EQ(caches["name"], "Application and browser caches");
    EXPECT_EQ(caches["risk"], "Safe");
    EXPECT_EQ(caches["action"], "deleteContents");
    // Other caches may exist, so the item's bytes are only required to reach at least this file's
    // bytes.
    EXPECT_GE(caches["bytes"].get<int64_t>(), cached);
    EXPECT_NE(std::find(caches["paths"].begin(), caches["paths"].end(), home + "/.cache"), caches["paths"].end())
        << caches;
    EXPECT_GE(plan["healthScore"].get<int>(), 0);
    EXPECT_LE(plan["healthScore"].get<int>(), 100);
}

TEST_F(DrivePlanCommands, HistoryPrintsTheSamplesInDateOrderWithTheirEvents) {
    // With no history file, the samples are empty rather than an error.
    EXPECT_TRUE(driveJson({"history"})["samples"].empty());
    // Free space falls by 3 GB between two hourly samples, written out of order.
    makeFolder(folder / "data/Ostrel");
    ASSERT_TRUE(writeFileAtomically(folder / "data/Ostrel/history.json", R"([
        {"date": 7200, "freeBytes": 7000000000, "memoryPressure": 40, "swapBytes": 0, "healthScore": 80},
        {"date": 3600, "freeBytes": 10000000000, "memoryPressure": 40, "swapBytes": 0, "healthScore": 80}])"));

    // The samples are one hour apart, and free space falls from 10,000,000,000 to 7,000,000,000
    // bytes. That 3,000,000,000-byte fall is titled "3 GB" and dated at the later sample.
    Json history = driveJson({"history"});
    ASSERT_EQ(history["samples"].size(), 2u) << history;
    EXPECT_EQ(history["samples"][0]["date"], 3600);
    EXPECT_EQ(history["samples"][1]["date"], 7200);
    ASSERT_EQ(history["events"].size(), 1u) << history;
    EXPECT_EQ(history["events"][0]["title"], "Free space fell by 3 GB");
    EXPECT_EQ(history["events"][0]["date"], 7200);
}
