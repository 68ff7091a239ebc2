/*
 * Runs the drive tool's duplicates command over sparse files of equal content and checks the
 * groups it reports. It covers which copy is kept, the order of the copies, the default roots
 * taken from HOME, the refusal of malformed arguments, and that the trash is left out of a home
 * root.
 */
#include <gtest/gtest.h>

#include <string>

#include <nlohmann/json.hpp>

#include "base/Date.h"
#include "services/ProcessRunner.h"
#include "support/FileFixtures.h"
#include "support/TemporaryFolder.h"
#include "tools/DriveFixture.h"

using namespace spanwell;
namespace fx = spanwell::testing;
using spanwell::testing::driveJson;
using spanwell::testing::ScopedEnvironmentVariable;
using spanwell::testing::TemporaryFolder;
using Json = nlohmann::ordered_json;

namespace {

// A sparse 6,000,000-byte file with one 'd' byte, modified at `unixTime`.
void largeFile(const std::string& path, double unixTime) {
    // Every file made here has the same size and content, so any two of them are duplicates.
    fx::sparseFile(path, 6'000'000, {{3, 'd'}}, unixTime);
}

}  // namespace

TEST(DriveDuplicates, ListsTheGroupsOfTheGivenRootsAsJson) {
    TemporaryFolder folder;
    largeFile(folder / "a/old copy", 1'700'000'000);
    // Half a second newer, this copy becomes the keeper, names the group and is listed first.
    largeFile(folder / "b/new copy", 1'700'000'000.5);

    Json out = driveJson({"duplicates", "--roots", (folder / "a") + "," + (folder / "b")});
    ASSERT_TRUE(out.contains("groups")) << out;
    ASSERT_EQ(out["groups"].size(), 1u);
    const Json& group = out["groups"][0];
    EXPECT_EQ(group["name"], "new copy");
    EXPECT_EQ(group["eachBytes"], 6'000'000);
    // Only the id's length is checked.
    EXPECT_EQ(group["id"].get<std::string>().size(), 64u);
    ASSERT_EQ(group["copies"].size(), 2u);
    EXPECT_EQ(group["copies"][0], (Json{{"path", folder / "b/new copy"},
                                        {"modified", Date::fromUnix(1'700'000'000.5).seconds},
                                        {"isKeeper", true}}));
    EXPECT_EQ(group["copies"][1]["path"], folder / "a/old copy");
    EXPECT_EQ(group["copies"][1]["isKeeper"], false);

    // Without --json the tool prints plain text, with its keep and extra lines padded to the same
    // width.
    std::string text = runProcess(SPANWELL_DRIVE_PATH, {"duplicates", "--roots", folder.path()}, false);
    EXPECT_NE(text.find("keep   " + (folder / "b/new copy")), std::string::npos) << text;
    EXPECT_NE(text.find("extra  " + (folder / "a/old copy")), std::string::npos) << text;
}

TEST(DriveDuplicates, SearchesTheHomeFoldersByDefaultAndRefusesBadWords) {
    TemporaryFolder folder;
    ScopedEnvironmentVariable home{"HOME", folder / "home"};
    ScopedEnvironmentVariable config{"XDG_CONFIG_HOME", folder / "config"};
    ScopedEnvironmentVariable layout{"SPANWELL_LAYOUT", std::nullopt};
    largeFile(folder / "home/Documents/report", 1'700'000'000);
    largeFile(folder / "home/Downloads/report", 1'700'000'000);
    // This file lies outside the default roots, so it is not grouped.
    largeFile(folder / "home/elsewhere/report", 1'700'000'000);

    Json out = driveJson({"duplicates"});
    ASSERT_EQ(out["groups"].size(), 1u) << out;
    ASSERT_EQ(out["groups"][0]["copies"].size(), 2u);
    EXPECT_EQ(out["groups"][0]["copies"][0]["path"], folder / "home/Documents/report");
    EXPECT_EQ(out["groups"][0]["copies"][1]["path"], folder / "home/Downloads/report");

    // A --roots with no value, an empty value, or the misspelled --root each make the tool exit
    // with 1.
    for (const auto& words : {std::vector<std::string>{"duplicates", "--roots"},
                              {"duplicates", "--roots", ""},
                              {"duplicates", "--root", folder.path()}})
        EXPECT_EQ(runProcess(SPANWELL_DRIVE_PATH, words, true), "1") << words.back();
}

TEST(DriveDuplicates, AHomeRootLeavesTheTrashOut) {
    TemporaryFolder folder;
    ScopedEnvironmentVariable home{"HOME", folder / "home"};
    // With XDG_DATA_HOME unset, the trash is the one under home/.local/share.
    ScopedEnvironmentVariable data{"XDG_DATA_HOME", std::nullopt};
    ScopedEnvironmentVariable config{"XDG_CONFIG_HOME", std::nullopt};
    ScopedEnvironmentVariable layout{"SPANWELL_LAYOUT", std::nullopt};
    ScopedEnvironmentVariable root{"SPANWELL_ROOT", std::nullopt};
    largeFile(folder / "home/Music/song", 1'700'000'000);
    largeFile(folder / "home/Downloads/song", 1'700'000'001);
    // The newest: it would be the one kept.
    largeFile(folder / "home/.local/share/Trash/files/song", 1'700'000'100);

    Json out = driveJson({"duplicates", "--roots", folder / "home"});
    ASSERT_EQ(out["groups"].size(), 1u) << out;
    ASSERT_EQ(out["groups"][0]["copies"].size(), 2u) << out;
    // The trash copy is the newest but is excluded, so the Downloads copy, one second newer than
    // the Music copy, is kept.
    EXPECT_EQ(out["groups"][0]["copies"][0]["path"], folder / "home/Downloads/song");
    EXPECT_EQ(out["groups"][0]["copies"][0]["isKeeper"], true);
    EXPECT_EQ(out["groups"][0]["copies"][1]["path"], folder / "home/Music/song");
}
