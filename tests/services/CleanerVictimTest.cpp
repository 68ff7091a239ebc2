// Nothing outside what a cleanup names may be lost: a tree reachable only
// through symbolic links stays byte for byte as it was, whatever the action.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "services/Cleaner.h"
#include "support/CleanupFixtures.h"
#include "support/FileFixtures.h"

using namespace spanwell;
using spanwell::testing::HomeSandbox;
using spanwell::testing::makeFolder;
using spanwell::testing::treeFingerprint;
using spanwell::testing::writeTestFile;
namespace fs = std::filesystem;

namespace {

bool exists(const std::string& path) { return spanwell::testing::existsNoFollow(path); }

// A victim tree outside the home folder, and cleanable places in the home
// folder full of links into it: a linked folder and file, links inside a
// cleaned folder, dangling links and a loop.
class CleanerVictimTest : public ::testing::TestWithParam<bool> {
protected:
    void SetUp() override {
        spanwell::testing::makeVictimTree(victim);
        victimBefore = treeFingerprint(victim);

        const std::string cache = sandbox.cache();
        makeFolder(cache + "/real/inner");
        writeTestFile(cache + "/real/inner/blob", "cache blob");
        writeTestFile(cache + "/.hidden", "hidden");
        fs::create_directory_symlink(victim, cache + "/victim-folder");
        fs::create_symlink(victim + "/a.txt", cache + "/victim-file");
        fs::create_symlink(sandbox / "nowhere", cache + "/dangling");
        fs::create_directory_symlink(victim + "/sub", cache + "/real/inner/victim-sub");
        fs::create_directory_symlink(cache, cache + "/real/loop");

        makeFolder(downloads + "/bundle/nested");
        writeTestFile(downloads + "/bundle/nested/own.txt", "own");
        fs::create_directory_symlink(victim, downloads + "/bundle/victim-folder");
        fs::create_symlink(victim + "/sub/b.txt", downloads + "/bundle/nested/victim-file");
        fs::create_directory_symlink(victim, downloads + "/linked-folder");
        fs::create_symlink(sandbox / "nowhere", downloads + "/dangling");
    }

    HomeSandbox sandbox;
    const std::string victim = sandbox / "victim";
    const std::string downloads = sandbox.home() + "/Downloads";
    std::string victimBefore;
    Cleaner cleaner{Layout::current()};
    CleanupToken token;
};

TEST_P(CleanerVictimTest, EveryActionKindLeavesTheVictimIntact) {
    const bool useTrash = GetParam();
    const std::vector<PlanAction> actions{
        PlanAction::deleteContents({FileURL(sandbox.cache())}),
        PlanAction::trash({FileURL(downloads + "/bundle"), FileURL(downloads + "/linked-folder"),
                           FileURL(downloads + "/dangling")}),
        PlanAction::thinSnapshots(),
    };
    CleanupOutcome outcome = cleaner.run(actions, token, useTrash, {});
    EXPECT_TRUE(outcome.failures.empty());
    EXPECT_EQ(outcome.itemsRemoved, 8);  // five cache entries and three items
    EXPECT_EQ(treeFingerprint(victim), victimBefore);
    EXPECT_TRUE(fs::is_empty(sandbox.cache()));
    for (const char* name : {"/bundle", "/linked-folder", "/dangling"}) EXPECT_FALSE(exists(downloads + name)) << name;
    if (useTrash) {
        EXPECT_TRUE(fs::is_symlink(sandbox.trash() + "/files/linked-folder"));
        EXPECT_TRUE(fs::is_symlink(sandbox.trash() + "/files/bundle/victim-folder"));
    }

    outcome = cleaner.emptyTrash(token);
    EXPECT_TRUE(outcome.failures.empty());
    EXPECT_EQ(outcome.itemsRemoved, useTrash ? 3 : 0);
    EXPECT_EQ(treeFingerprint(victim), victimBefore);
    if (useTrash) {
        EXPECT_TRUE(fs::is_empty(sandbox.trash() + "/files"));
    }
}

INSTANTIATE_TEST_SUITE_P(UseTrash, CleanerVictimTest, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& info) {
                             return std::string(info.param ? "On" : "Off");
                         });

// Entries replaced after the folder was listed are not what was listed: they
// stay, each a failure, and what they point at is untouched.
TEST_F(CleanerVictimTest, EntriesSwappedForLinksAfterListingStay) {
    const std::string cache = sandbox.cache();
    // The folder is listed whole before its first step: the entries are
    // swapped when that step is announced.
    int steps = 0;
    const auto swapBeforeFirstStep = [&](const std::string& line, double) {
        if (line == "Finished" || steps++ > 0) return;
        fs::rename(cache + "/real", sandbox / "aside");
        fs::create_directory_symlink(victim, cache + "/real");
        fs::rename(cache + "/.hidden", sandbox / "hidden-aside");
        fs::create_symlink(victim + "/a.txt", cache + "/.hidden");
    };

    CleanupOutcome outcome =
        cleaner.run({PlanAction::deleteContents({FileURL(cache)})}, token, false, swapBeforeFirstStep);
    EXPECT_EQ(steps, 5);
    std::vector<std::string> failures = outcome.failures;
    std::sort(failures.begin(), failures.end());
    EXPECT_EQ(failures, (std::vector<std::string>{"~/.cache/.hidden", "~/.cache/real"}));
    EXPECT_EQ(outcome.itemsRemoved, 3);
    EXPECT_TRUE(fs::is_symlink(cache + "/real"));
    EXPECT_TRUE(fs::is_symlink(cache + "/.hidden"));
    EXPECT_EQ(treeFingerprint(victim), victimBefore);
}

}  // namespace
