/*
 * Runs spanwell-drive's listing commands through fx::driveJson and checks the JSON they print.
 * Volumes and device are checked against the machine the tests run on; snapshots is checked
 * against a shell script named tmutil placed under a temporary root. listing wraps each run and
 * expects an array. keysOf returns an object's keys in stored order, and because Json is
 * ordered_json that is the order the driver wrote them, so each key check also checks field order.
 * The snapshots test sets SPANWELL_LAYOUT, SPANWELL_ROOT and TZ inside a scope, then switches the
 * layout to linux, under which the same command must list nothing.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <nlohmann/json.hpp>

#include "platform/MountTable.h"
#include "services/ProcessRunner.h"
#include "support/FileFixtures.h"
#include "support/SysfsFixture.h"
#include "support/TemporaryFolder.h"
#include "tools/DriveFixture.h"

using namespace spanwell;
namespace fx = spanwell::testing;
using Json = nlohmann::ordered_json;

namespace {

// What the listing `command` prints: a JSON array.
Json listing(const std::string& command) {
    Json parsed = fx::driveJson({command});
    EXPECT_TRUE(parsed.is_array()) << parsed;
    return parsed;
}

// ordered_json keeps insertion order, so comparing this vector with an expected one fails if the
// driver reorders fields, not only if it drops or adds them.
std::vector<std::string> keysOf(const Json& object) {
    std::vector<std::string> keys;
    for (const auto& item : object.items()) keys.push_back(item.key());
    return keys;
}

}  // namespace

TEST(DriveSystemCommands, VolumesOfThisMachine) {
    Json volumes = listing("volumes");
    bool sawRoot = false;
    for (const auto& v : volumes) {
        EXPECT_EQ(keysOf(v), (std::vector<std::string>{"url", "name", "total", "free", "format", "isInternal", "isBoot",
                                                       "isReadOnly"}));
        std::string url = v.value("url", "");
        // Only the root volume must report isBoot; any other volume must not have a pseudo file
        // system format, so such mounts are expected to be left out of the listing.
        if (url == "/") {
            sawRoot = true;
            EXPECT_TRUE(v["isBoot"].get<bool>());
        } else {
            EXPECT_FALSE(isPseudoFileSystemType(v.value("format", ""))) << url;
        }
        // value() falls back to 0 when "total" is missing, so a missing size fails here just as a
        // zero size does.
        EXPECT_GT(v.value("total", int64_t{0}), 0) << url;
    }
    EXPECT_TRUE(sawRoot) << volumes.dump();
}

TEST(DriveSystemCommands, DeviceOfThisMachine) {
    Json device = listing("device");
    // The machine's device listing holds exactly one record, whose six keys must appear in this
    // order.
    ASSERT_EQ(device.size(), 1u);
    EXPECT_EQ(keysOf(device[0]),
              (std::vector<std::string>{"model", "capacity", "protocolName", "smartStatus", "isSSD", "serial"}));
}

TEST(DriveSystemCommands, SnapshotsThroughTheLayoutsTool) {
    fx::TemporaryFolder root;
    fx::writeFixtureFile(
        root / "usr/bin/tmutil",
        "#!/bin/sh\necho 'Snapshots for disk /:'\necho com.apple.TimeMachine.2024-03-01-101500.local\n");
    // Mode 0755 makes the script runnable, so the driver can execute it as the tmutil of the mac
    // layout under the fixture root.
    chmod((root / "usr/bin/tmutil").c_str(), 0755);
    {
        fx::ScopedEnvironmentVariable layout("SPANWELL_LAYOUT", "mac");
        fx::ScopedEnvironmentVariable prefix("SPANWELL_ROOT", root.path());
        fx::ScopedEnvironmentVariable zone("TZ", "UTC");
        Json snapshots = listing("snapshots");
        // 2024-03-01 10:15:00 UTC in seconds since 2001.
        EXPECT_EQ(snapshots, Json::parse(R"([{"name": "com.apple.TimeMachine.2024-03-01-101500.local",
                                              "date": 730980900.0}])"));
    }
    // The inner scope has ended, so the mac layout and the fixture root are gone; under the linux
    // layout the same command yields an empty array.
    fx::ScopedEnvironmentVariable layout("SPANWELL_LAYOUT", "linux");
    EXPECT_EQ(listing("snapshots"), Json::array());
}
