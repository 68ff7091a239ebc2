#include <gtest/gtest.h>

#include <limits>
#include <optional>
#include <unordered_set>

#include "model/PlanRecords.h"
#include "support/TableRowName.h"

using namespace spanwell;

namespace {

const FileURL a("/home/u/.cache/a");
const FileURL b("/home/u/.cache/b");

}  // namespace

TEST(PlanActionValue, EqualityAndHashing) {
    struct Case {
        const char* what;
        PlanAction left, right;
        bool equal;
    } cases[] = {
        {"same trash list", PlanAction::trash({a, b}), PlanAction::trash({a, b}), true},
        {"order matters", PlanAction::trash({a, b}), PlanAction::trash({b, a}), false},
        {"case matters", PlanAction::deleteContents({a}), PlanAction::trash({a}), false},
        {"length matters", PlanAction::trash({a}), PlanAction::trash({a, a}), false},
        {"empty lists", PlanAction::deleteContents({}), PlanAction::deleteContents({}), true},
        {"empty list of another case", PlanAction::deleteContents({}), PlanAction::trash({}), false},
        {"thinning", PlanAction::thinSnapshots(), PlanAction::thinSnapshots(), true},
        {"thinning against empty trash", PlanAction::thinSnapshots(), PlanAction::trash({}), false},
    };
    std::hash<PlanAction> hash;
    for (const auto& c : cases) {
        SCOPED_TRACE(::spanwell::testing::tableRowName(c, cases));
        EXPECT_EQ(c.left == c.right, c.equal) << c.what;
        if (c.equal) {
            EXPECT_EQ(hash(c.left), hash(c.right)) << c.what;
        }
    }

    // As set keys: equal actions collapse, the rest stay apart.
    std::unordered_set<PlanAction> set;
    for (const auto& c : cases) {
        SCOPED_TRACE(::spanwell::testing::tableRowName(c, cases));
        set.insert(c.left);
        set.insert(c.right);
    }
    EXPECT_EQ(set.size(), 8u);  // trash[a,b], trash[b,a], delete[a], trash[a], trash[a,a], delete[], trash[], thin
}

TEST(PlanActionValue, ListsAreEqualWhenPairwiseEqualInOrder) {
    using List = std::vector<PlanAction>;
    struct Case {
        const char* what;
        List left, right;
        bool equal;
    } cases[] = {
        {"both empty", {}, {}, true},
        {"same", {PlanAction::trash({a}), PlanAction::thinSnapshots()},
         {PlanAction::trash({a}), PlanAction::thinSnapshots()}, true},
        {"other order", {PlanAction::trash({a}), PlanAction::thinSnapshots()},
         {PlanAction::thinSnapshots(), PlanAction::trash({a})}, false},
        {"other count", {PlanAction::thinSnapshots()}, {PlanAction::thinSnapshots(), PlanAction::thinSnapshots()},
         false},
        {"one URL differs", {PlanAction::deleteContents({a, b})}, {PlanAction::deleteContents({a, a})}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::spanwell::testing::tableRowName(c, cases));
        EXPECT_EQ(planActionListsEqual(c.left, c.right), c.equal) << c.what;
    }
}

TEST(CleanupRiskValue, TextValues) {
    EXPECT_EQ(rawValue(CleanupRisk::safe), "Safe");
    EXPECT_EQ(rawValue(CleanupRisk::review), "Review");
    EXPECT_EQ(allCases<CleanupRisk>().size(), 2u);
    EXPECT_EQ(allCases<CleanupRisk>()[0], CleanupRisk::safe);
    EXPECT_EQ(fromRawValue<CleanupRisk>("Review"), CleanupRisk::review);
    EXPECT_EQ(fromRawValue<CleanupRisk>("safe"), std::nullopt);
}

TEST(DuplicateGroupValue, RemovableURLsAreTheNonKeepersInOrder) {
    const FileURL x("/d/x"), y("/d/y"), z("/d/z");
    using Copies = std::vector<DuplicateCopy>;
    struct Case {
        const char* what;
        Copies copies;
        std::vector<FileURL> removable;
    } cases[] = {
        {"no copies", {}, {}},
        {"all keepers", {{x, {}, true}, {y, {}, true}}, {}},
        {"keeper first", {{x, {}, true}, {y, {}, false}, {z, {}, false}}, {y, z}},
        {"keeper in the middle", {{z, {}, false}, {x, {}, true}, {y, {}, false}}, {z, y}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::spanwell::testing::tableRowName(c, cases));
        DuplicateGroup group{"ab12", "x", 100, c.copies};
        EXPECT_EQ(group.removableURLs(), c.removable) << c.what;
    }
}

TEST(DuplicateGroupValue, ExtraCopiesAndTheirBytes) {
    const DuplicateCopy copy{FileURL("/d/x"), {}, false};
    constexpr int64_t max = std::numeric_limits<int64_t>::max();
    struct Case {
        const char* what;
        int64_t eachBytes;
        size_t copies;
        int64_t extra;
        int64_t bytes;
    } cases[] = {
        {"no copies", 1'000'000, 0, 0, 0},
        {"one copy", 1'000'000, 1, 0, 0},
        {"two copies", 1'000'000, 2, 1, 1'000'000},
        {"three copies", 1'000'000, 3, 2, 2'000'000},
        {"held at the limit", max / 2 + 1, 3, 2, max},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::spanwell::testing::tableRowName(c, cases));
        const DuplicateGroup group{"ab12", "x", c.eachBytes, std::vector<DuplicateCopy>(c.copies, copy)};
        EXPECT_EQ(group.extraCopies(), c.extra) << c.what;
        EXPECT_EQ(group.extraBytes(), c.bytes) << c.what;
    }
}

TEST(DuplicateGroupValue, SubtitleCountsEveryCopy) {
    DuplicateGroup group{"ab12", "x", 100, {{FileURL("/x"), {}, true}, {FileURL("/y"), {}, false}}};
    EXPECT_EQ(group.subtitle(), "2 copies \u00B7 identical SHA-256");
    group.copies.push_back({FileURL("/z"), {}, false});
    EXPECT_EQ(group.subtitle(), "3 copies \u00B7 identical SHA-256");
}

TEST(DuplicateGroupValue, LinksOfTheKeepersFileAreKeptAndEachFileCountsOnce) {
    const FileURL x("/d/x"), xLink("/e/x"), y("/d/y"), yLink("/e/y"), z("/d/z");
    auto copy = [](const FileURL& url, bool keeper, std::optional<uint64_t> inode) {
        return DuplicateCopy{url, {}, keeper, inode ? std::optional<uint64_t>(7) : std::nullopt, inode};
    };
    using Copies = std::vector<DuplicateCopy>;
    struct Case {
        const char* what;
        Copies copies;
        std::vector<FileURL> removable;
        int64_t extra;
    } cases[] = {
        {"links of one file", {copy(x, true, 1), copy(xLink, false, 1)}, {}, 0},
        {"a copy besides the keeper's link", {copy(x, true, 1), copy(xLink, false, 1), copy(y, false, 2)}, {y}, 1},
        {"a copy with two links", {copy(x, true, 1), copy(y, false, 2), copy(yLink, false, 2)}, {y, yLink}, 1},
        {"files unknown count each", {copy(x, true, std::nullopt), copy(xLink, false, std::nullopt)}, {xLink}, 1},
        {"three files, the keeper's linked twice",
         {copy(xLink, false, 1), copy(x, true, 1), copy(y, false, 2), copy(z, false, 3), copy(yLink, false, 2)},
         {y, z, yLink},
         2},
    };
    for (const auto& c : cases) {
        const DuplicateGroup group{"ab12", "x", 1'000, c.copies};
        EXPECT_EQ(group.removableURLs(), c.removable) << c.what;
        EXPECT_EQ(group.extraCopies(), c.extra) << c.what;
        EXPECT_EQ(group.extraBytes(), 1'000 * c.extra) << c.what;
        for (const DuplicateCopy& one : c.copies)
            EXPECT_EQ(group.sharesKeeperFile(one), !one.isKeeper && one.inode && one.inode == 1u) << c.what;
    }
}
