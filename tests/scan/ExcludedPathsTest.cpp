#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "scan/ExcludedPaths.h"
#include "support/TemporaryFolder.h"

using namespace spanwell;
using spanwell::testing::TemporaryFolder;

TEST(ExcludedPaths, EntriesAreExpandedAndLoseOneTrailingSlash) {
    TemporaryFolder folder;
    Settings settings(folder / "settings.json");
    settings.set("excludedPaths", std::vector<std::string>{"~", "~/", "~/Downloads/", "/", "/data//", "~user/x",
                                                           "relative/", "/raw\xff/"});
    EXPECT_EQ(loadExcludedPaths(settings, "/home/al"),
              (PathSet{"/home/al", "/home/al/Downloads", "/", "/data/", "~user/x", "relative", "/raw\xff"}));
}

TEST(ExcludedPaths, AMissingOrMistypedSettingExcludesNothing) {
    TemporaryFolder folder;
    Settings settings(folder / "settings.json");
    EXPECT_TRUE(loadExcludedPaths(settings, "/home/al").empty());
    settings.set("excludedPaths", std::string("/data"));
    EXPECT_TRUE(loadExcludedPaths(settings, "/home/al").empty());
}

TEST(ExcludedPaths, RemovingComparesEntriesAsStored) {
    TemporaryFolder folder;
    Settings settings(folder / "settings.json");
    settings.set("excludedPaths", std::vector<std::string>{"~/Movies", "/home/al/Movies", "~/Movies", "/x"});
    removeExcludedPath(settings, "~/Movies");
    EXPECT_EQ(settings.read<std::vector<std::string>>("excludedPaths").value,
              (std::vector<std::string>{"/home/al/Movies", "/x"}));

    // Written back even when nothing matched, also from an absent setting.
    Settings fresh(folder / "other.json");
    removeExcludedPath(fresh, "/nothing");
    EXPECT_TRUE(fresh.read<std::vector<std::string>>("excludedPaths").hasValue());
    EXPECT_TRUE(fresh.read<std::vector<std::string>>("excludedPaths").value.empty());
}
