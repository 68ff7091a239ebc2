/*
 * Tests how the excluded-paths setting is read, edited and turned into the set of folders the scan
 * leaves out. loadExcludedPaths expands a leading "~" against the home folder it is given and
 * drops one trailing slash. removeExcludedPath matches stored strings exactly and writes the list
 * back. withExcludedPathsAdded returns the new sorted list, or nullopt when nothing would change,
 * and addExcludedPaths reports whether it wrote. The last test checks that adding, removing and
 * loading agree through one settings file.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "scan/ExcludedPaths.h"
#include "support/TemporaryFolder.h"

using namespace spanwell;
using spanwell::testing::TemporaryFolder;

TEST(ExcludedPaths, EntriesAreExpandedAndLoseOneTrailingSlash) {
    TemporaryFolder folder;
    Settings settings(folder / "settings.json");
    // Only a bare "~" or a "~/" prefix is expanded, so "~user/x" stays as written. "/data//" loses
    // just one slash and becomes "/data/". A lone "/" stays "/". "relative/" keeps no leading
    // slash, and bytes that are not UTF-8 pass through unchanged.
    settings.set("excludedPaths", std::vector<std::string>{"~", "~/", "~/Downloads/", "/", "/data//", "~user/x",
                                                           "relative/", "/raw\xff/"});
    EXPECT_EQ(loadExcludedPaths(settings, "/home/al"),
              (PathSet{"/home/al", "/home/al/Downloads", "/", "/data/", "~user/x", "relative", "/raw\xff"}));
}

TEST(ExcludedPaths, AMissingOrMistypedSettingExcludesNothing) {
    TemporaryFolder folder;
    Settings settings(folder / "settings.json");
    EXPECT_TRUE(loadExcludedPaths(settings, "/home/al").empty());
    // A plain string where a list of strings is expected is treated like an absent setting.
    settings.set("excludedPaths", std::string("/data"));
    EXPECT_TRUE(loadExcludedPaths(settings, "/home/al").empty());
}

TEST(ExcludedPaths, RemovingComparesEntriesAsStored) {
    TemporaryFolder folder;
    Settings settings(folder / "settings.json");
    settings.set("excludedPaths", std::vector<std::string>{"~/Movies", "/home/al/Movies", "~/Movies", "/x"});
    // Both copies of "~/Movies" go. "/home/al/Movies" stays, though it names the same folder once
    // expanded, because removal compares the stored strings.
    removeExcludedPath(settings, "~/Movies");
    EXPECT_EQ(settings.read<std::vector<std::string>>("excludedPaths").value,
              (std::vector<std::string>{"/home/al/Movies", "/x"}));

    // Written back even when nothing matched, also from an absent setting.
    Settings fresh(folder / "other.json");
    removeExcludedPath(fresh, "/nothing");
    EXPECT_TRUE(fresh.read<std::vector<std::string>>("excludedPaths").hasValue());
    EXPECT_TRUE(fresh.read<std::vector<std::string>>("excludedPaths").value.empty());
}

TEST(ExcludedPaths, AddingKeepsTheListSortedAndSkipsListedOnes) {
    using Paths = std::vector<std::string>;
    struct Case {
        const char* name;
        Paths stored;
        Paths chosen;
        std::optional<Paths> result;
    };
    const Case cases[] = {
        {"one new folder", {"/b"}, {"/a"}, Paths{"/a", "/b"}},
        {"an unsorted list is stored sorted", {"/z", "/c"}, {"/m"}, Paths{"/c", "/m", "/z"}},
        {"a listed folder changes nothing", {"/z", "/c"}, {"/c"}, std::nullopt},
        {"several at once, one listed", {"/m"}, {"/z", "/m", "/a"}, Paths{"/a", "/m", "/z"}},
        {"the same folder twice in one run", {}, {"/a", "/a"}, Paths{"/a"}},
        {"nothing chosen", {"/a"}, {}, std::nullopt},
        {"code-point order: capitals first", {"/b"}, {"/B", "/a"}, Paths{"/B", "/a", "/b"}},
        {"code-point order beyond ASCII", {"/\xC3\xA9"}, {"/z", "/e"}, Paths{"/e", "/z", "/\xC3\xA9"}},
        {"bytes that are not UTF-8 are kept", {"/a"}, {"/\xFF"}, Paths{"/a", "/\xFF"}},
    };
    // A nullopt result means nothing needs writing. Sorting is by byte value, which for UTF-8 is
    // code-point order, so capitals come before lower case and multi-byte sequences come after
    // ASCII.
    for (const Case& c : cases) EXPECT_EQ(withExcludedPathsAdded(c.stored, c.chosen), c.result) << c.name;
}

TEST(ExcludedPaths, WhatIsAddedAndRemovedIsWhatTheScanReads) {
    TemporaryFolder folder;
    Settings settings(folder / "settings.json");
    const auto stored = [&] { return settings.read<std::vector<std::string>>("excludedPaths").value; };

    EXPECT_TRUE(addExcludedPaths(settings, {"~/Movies/", "/data"}));
    // The entries are stored as given, with tilde and trailing slash, and only sorted. Expansion
    // happens when loadExcludedPaths reads them.
    EXPECT_EQ(stored(), (std::vector<std::string>{"/data", "~/Movies/"}));
    EXPECT_EQ(storedExcludedPaths(settings), stored());
    EXPECT_EQ(loadExcludedPaths(settings, "/home/al"), (PathSet{"/data", "/home/al/Movies"}));

    // A listed folder again: nothing is written, so a hand-made order stays.
    settings.set("excludedPaths", std::vector<std::string>{"~/Movies/", "/data"});
    // False because "/data" is already listed. Since nothing is written, the unsorted hand-made
    // list survives.
    EXPECT_FALSE(addExcludedPaths(settings, {"/data"}));
    EXPECT_EQ(stored(), (std::vector<std::string>{"~/Movies/", "/data"}));

    // Removed as it was added: the scan no longer leaves it out.
    removeExcludedPath(settings, "~/Movies/");
    EXPECT_EQ(storedExcludedPaths(settings), (std::vector<std::string>{"/data"}));
    EXPECT_EQ(loadExcludedPaths(settings, "/home/al"), (PathSet{"/data"}));
}
