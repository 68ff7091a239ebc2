/*
 * Exercises withoutRemovedCopies, which takes duplicate groups and a predicate saying whether a
 * path is gone. It gives back nullopt when no group is touched, otherwise the revised groups. Gone
 * copies are dropped, as are groups left with a single copy or with only links of one file. A
 * group without a keeper gets the newest copy left, the first of equal dates, which heads the
 * group and names it. groupOf builds the inputs and describe renders the outputs for comparison.
 */
#include <gtest/gtest.h>

#include <optional>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "store/DuplicatePruning.h"

namespace spanwell {
namespace {

// A group whose copies are given as (path, modified seconds, keeper).
DuplicateGroup groupOf(std::string id, const std::vector<std::tuple<std::string, double, bool>>& copies) {
    // The name starts empty and is taken from the keeper, so a group with no keeper keeps an empty
    // name.
    DuplicateGroup group{id, "", 1'000, {}};
    // Device and inode are left at their defaults. The links test sets them by hand.
    for (const auto& [path, modified, keeper] : copies) group.copies.push_back({FileURL(path), Date{modified}, keeper});
    for (const DuplicateCopy& copy : group.copies)
        if (copy.isKeeper) group.name = copy.url.lastPathComponent();
    return group;
}

// "name: path* path …", the keeper starred.
std::vector<std::string> describe(const std::vector<DuplicateGroup>& groups) {
    std::vector<std::string> texts;
    for (const DuplicateGroup& group : groups) {
        std::string text = group.name + ":";
        // For example, "b1: /k/b1* /x/b2".
        for (const DuplicateCopy& copy : group.copies) text += " " + copy.url.path + (copy.isKeeper ? "*" : "");
        texts.push_back(text);
    }
    return texts;
}

TEST(DuplicatePruning, GroupsLoseTheirGoneCopiesAndNeverStayWithoutAKeeper) {
    const std::vector<DuplicateGroup> groups{
        groupOf("a", {{"/k/new.bin", 30, true}, {"/x/mid.bin", 20, false}, {"/y/old.bin", 10, false}, {"/z/older.bin", 5, false}}),
        groupOf("b", {{"/k/b1", 30, true}, {"/x/b2", 20, false}}),
        groupOf("c", {{"/q/c1", 30, true}, {"/q/c2", 20, false}, {"/q/c3", 20, false}}),
    };
    struct Case {
        const char* name;
        std::set<std::string> gone;
        // nullopt expects withoutRemovedCopies itself to return nullopt.
        std::optional<std::vector<std::string>> expected;  // none: nothing changed
    };
    const std::vector<Case> cases{
        {"nothing gone", {"/elsewhere"}, std::nullopt},
        {"an extra copy gone", {"/y/old.bin"},
         std::vector<std::string>{"new.bin: /k/new.bin* /x/mid.bin /z/older.bin", "b1: /k/b1* /x/b2",
                                  "c1: /q/c1* /q/c2 /q/c3"}},
        {"a keeper gone: the newest left keeps, first and naming the group", {"/k/new.bin", "/k/b1"},
         std::vector<std::string>{"mid.bin: /x/mid.bin* /y/old.bin /z/older.bin", "c1: /q/c1* /q/c2 /q/c3"}},
        {"a keeper gone among equal dates: the first of them keeps", {"/q/c1"},
         std::vector<std::string>{"new.bin: /k/new.bin* /x/mid.bin /y/old.bin /z/older.bin", "b1: /k/b1* /x/b2",
                                  "c2: /q/c2* /q/c3"}},
        {"the keeper and the next newest gone", {"/k/new.bin", "/x/mid.bin"},
         std::vector<std::string>{"old.bin: /y/old.bin* /z/older.bin", "b1: /k/b1* /x/b2", "c1: /q/c1* /q/c2 /q/c3"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto pruned = withoutRemovedCopies(groups, [&](const std::string& path) { return c.gone.contains(path); });
        ASSERT_EQ(pruned.has_value(), c.expected.has_value());
        if (pruned) EXPECT_EQ(describe(*pruned), *c.expected);
    }
    // The size of each copy is the group's, whatever left.
    auto pruned = withoutRemovedCopies(groups, [](const std::string& path) { return path == "/k/new.bin"; });
    ASSERT_TRUE(pruned);
    // Renamed to mid.bin, the group keeps its id and per-copy size.
    EXPECT_EQ((*pruned)[0].eachBytes, 1'000);
    EXPECT_EQ((*pruned)[0].id, "a");
}

TEST(DuplicatePruning, AGroupThatHadNoKeeperGetsOneOnceItChanges) {
    const std::vector<DuplicateGroup> groups{groupOf("a", {{"/a1", 10, false}, {"/a2", 30, false}, {"/a3", 20, false}})};
    auto pruned = withoutRemovedCopies(groups, [](const std::string& path) { return path == "/a1"; });
    ASSERT_TRUE(pruned);
    // a2, dated 30, is the newest copy left, so it becomes keeper and names the group.
    EXPECT_EQ(describe(*pruned), std::vector<std::string>{"a2: /a2* /a3"});
}

TEST(DuplicatePruning, AGroupLeftWithLinksOfOneFileIsDropped) {
    // /k/a and /l/a are links of one file; /y/b is a copy of its own.
    DuplicateGroup group = groupOf("a", {{"/k/a", 30, true}, {"/l/a", 30, false}, {"/y/b", 10, false}});
    for (DuplicateCopy& copy : group.copies) {
        copy.device = 1;
        // /k/a and /l/a share device 1 and inode 1, so they count as one file.
        copy.inode = copy.url.path == "/y/b" ? 2 : 1;
    }
    auto pruned = withoutRemovedCopies({group}, [](const std::string& path) { return path == "/y/b"; });
    ASSERT_TRUE(pruned);
    // A non-null empty result: the group changed and was dropped.
    EXPECT_TRUE(pruned->empty());
    // Removing the keeper leaves its other link, which keeps: a copy is still offered.
    pruned = withoutRemovedCopies({group}, [](const std::string& path) { return path == "/k/a"; });
    ASSERT_TRUE(pruned);
    EXPECT_EQ(describe(*pruned), std::vector<std::string>{"a: /l/a* /y/b"});
}

}  // namespace
}  // namespace spanwell
