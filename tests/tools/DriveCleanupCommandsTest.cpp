/*
 * Runs the drive tool as a child process in a sandboxed home and checks the JSON and exit codes of
 * its trash, delete, empty-trash and trash-size commands.
 */
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "services/ProcessRunner.h"
#include "support/CleanupFixtures.h"
#include "tools/DriveFixture.h"
#include "support/FileFixtures.h"

using namespace spanwell;
using spanwell::testing::HomeSandbox;
using spanwell::testing::allocatedBytesOf;
using spanwell::testing::driveJson;
using spanwell::testing::existsNoFollow;
using spanwell::testing::writeTestFile;
using Json = nlohmann::ordered_json;

namespace {

Json outcome(int64_t bytes, int64_t items, std::vector<std::string> failures) {
    return Json{{"bytesFreed", bytes},
                {"itemsRemoved", items},
                {"failures", failures},
                {"needsAdministrator", false},
                {"cancelled", false}};
}

// The tool runs with the sandbox's HOME and XDG folders, inherited.
TEST(DriveCleanupCommands, TrashDeleteEmptyAndMeasure) {
    HomeSandbox sandbox;
    const std::string downloads = sandbox.home() + "/Downloads";
    spanwell::testing::makeFolder(downloads);
    writeTestFile(downloads + "/a", "a");
    writeTestFile(downloads + "/b", "b");
    // Freed bytes are counted as space allocated on disk, not as file length.
    const int64_t a = allocatedBytesOf(downloads + "/a");
    const int64_t b = allocatedBytesOf(downloads + "/b");

    EXPECT_EQ(driveJson({"trash", downloads + "/a"}), outcome(a, 1, {}));
    EXPECT_TRUE(existsNoFollow(sandbox.trash() + "/files/a"));
    // The trash size includes the .trashinfo file written beside the trashed one.
    const int64_t inTrash = a + allocatedBytesOf(sandbox.trash() + "/info/a.trashinfo");
    EXPECT_EQ(driveJson({"trash-size"}), (Json{{"bytes", inTrash}}));

    // Only b is removed. The missing path, the relative path and the home folder itself are
    // reported as failures, with home shown as "~".
    EXPECT_EQ(driveJson({"delete", downloads + "/b", downloads + "/missing", "relative", sandbox.home()}),
              outcome(b, 1, {"~/Downloads/missing", "relative", "~"}));
    // Here the result compared is the exit status: 1 when a path fails, 2 when no path is given.
    EXPECT_EQ(runProcess(SPANWELL_DRIVE_PATH, {"delete", downloads + "/missing"}, true), "1");
    EXPECT_EQ(runProcess(SPANWELL_DRIVE_PATH, {"delete"}, true), "2");
    EXPECT_TRUE(existsNoFollow(sandbox.home()));

    // Emptying frees all of the measured trash bytes and counts them as one item.
    EXPECT_EQ(driveJson({"empty-trash"}), outcome(inTrash, 1, {}));
    EXPECT_EQ(driveJson({"trash-size"}), (Json{{"bytes", 0}}));
}

}  // namespace
