/*
 * Runs the driver's sample command and checks the JSON readings it prints of this machine, and
 * that bad counts are refused.
 */
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "base/Date.h"
#include "services/ProcessRunner.h"

using namespace spanwell;
using Json = nlohmann::ordered_json;

TEST(DriveSample, PrintsTheAskedNumberOfReadingsOfThisMachine) {
    std::string output = runProcess(SPANWELL_DRIVE_PATH, {"sample", "--count", "2", "--json"}, false);
    // Parsing without exceptions keeps bad output from throwing; the array check then prints it.
    Json readings = Json::parse(output, nullptr, false);
    ASSERT_TRUE(readings.is_array()) << output;
    ASSERT_EQ(readings.size(), 2u);
    for (const auto& r : readings) {
        // Each default lies on the failing side of its check, so a missing key fails the test
        // rather than passing.
        EXPECT_GT(r.value("physicalMemory", 0.0), 0);
        EXPECT_GE(r.value("memoryPressure", -1.0), 0);
        EXPECT_LE(r.value("memoryPressure", 101.0), 100);
        EXPECT_LT(r.value("bootDate", 1e18), Date::now().seconds);
        EXPECT_FALSE(r.value("uptime", "").empty());
    }
    EXPECT_EQ(readings[0].value("cpuUsage", -1.0), 0);  // the first reading has no load yet
}

TEST(DriveSample, RefusesABadCount) {
    for (const char* count : {"0", "x", "-3"}) {
        EXPECT_EQ(runProcess(SPANWELL_DRIVE_PATH, {"sample", "--count", count}, true), "1") << count;
    }
}
