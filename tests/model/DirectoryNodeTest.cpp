/*
 * Tests the DirectoryNode tree functions. removing builds a new tree without one node: it copies
 * only the nodes on the path, subtracts the removed bytes and files from every ancestor and shares
 * everything else. nodeWithID and breadcrumb search down by id, passing over siblings whose ids
 * are mere text prefixes and reaching into fold entries whose ids are not prefixes.
 * sortNodesBySize and sortedChildren order by size, largest first, stable on ties. Equality and
 * hashing cover every field and the whole subtree, and modifiedText formats the modified date
 * against a given moment.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>

#include "model/DirectoryNode.h"
#include "platform/CurrentLocale.h"
#include "support/TreeBuilders.h"
#include "support/TableRowName.h"

using namespace spanwell;
using namespace spanwell::testing;

namespace {

// The ids of a list that may be missing, which reads "<nothing>".
template <class List>
std::vector<std::string> idsOf(const std::optional<List>& nodes) {
    // A missing list becomes the single entry "<nothing>", so absent results compare like any
    // expected list.
    return nodes ? spanwell::testing::idsOf(*nodes) : std::vector<std::string>{"<nothing>"};
}

// /home (4 files below) ─┬─ /home/u ─┬─ /home/u/docs (leaf, 300 B, 2 files)
//                        │           └─ /home/u/music (leaf, 500 B, 1 file)
//                        └─ /home/v (leaf, 70 B, 1 file)
class HomeTree : public ::testing::Test {
protected:
    NodePtr docs = leaf("/home/u/docs", 300, 2);
    NodePtr music = leaf("/home/u/music", 500, 1);
    // u's own 10 bytes and 0 files add to its children's totals, giving 810 bytes and 3 files.
    NodePtr u = folder("/home/u", {docs, music}, 10, 0);
    NodePtr v = leaf("/home/v", 70, 1);
    // home totals 810 + 70 = 880 bytes and 3 + 1 = 4 files.
    NodePtr home = folder("/home", {u, v});
};

}  // namespace

TEST_F(HomeTree, RemovingTwoLevelsDownReducesEveryAncestor) {
    // The result carries the new root together with the removed node's bytes and file count.
    auto result = removing(home, "/home/u/docs");
    ASSERT_TRUE(result);
    EXPECT_EQ(result->bytes, 300);
    EXPECT_EQ(result->fileCount, 2);
    const NodePtr& newHome = result->node;
    // 880 - 300 = 580 bytes and 4 - 2 = 2 files remain at the root.
    EXPECT_EQ(newHome->bytes, 880 - 300);
    EXPECT_EQ(newHome->fileCount, 4 - 2);
    const NodePtr& newU = (*newHome->children)[0];
    EXPECT_EQ(newU->id, "/home/u");
    EXPECT_EQ(newU->bytes, 810 - 300);
    // u falls from 3 files to 1, keeping music's single file.
    EXPECT_EQ(newU->fileCount, 1);
    EXPECT_EQ(idsOf(*newU->children), std::vector<std::string>({"/home/u/music"}));
    // The tree that was given stays as it was.
    EXPECT_EQ(home->bytes, 880);
    EXPECT_EQ(u->children->size(), 2u);
}

// Only home and u, the nodes on the path, are new; v and music are the very same pointers.
TEST_F(HomeTree, RemovalCopiesOnlyThePathAndSharesTheRest) {
    auto result = removing(home, "/home/u/docs");
    ASSERT_TRUE(result);
    const auto& newChildren = *result->node->children;
    EXPECT_NE(result->node, home);
    EXPECT_NE(newChildren[0], u);
    EXPECT_EQ(newChildren[1], v);
    EXPECT_EQ((*newChildren[0]->children)[0], music);
}

TEST_F(HomeTree, RemovingTheLastChildLeavesNoChildList) {
    auto first = removing(home, "/home/u/docs");
    ASSERT_TRUE(first);
    auto second = removing(first->node, "/home/u/music");
    ASSERT_TRUE(second);
    const NodePtr& newU = (*second->node->children)[0];
    // An emptied child list is dropped rather than left empty, so sortedChildren has nothing to
    // return.
    EXPECT_FALSE(newU->children.has_value());
    EXPECT_FALSE(sortedChildren(*newU));
    // u keeps only its own 10 bytes and 0 files.
    EXPECT_EQ(newU->bytes, 10);
    EXPECT_EQ(newU->fileCount, 0);
}

TEST_F(HomeTree, AncestorsKeepTheirDates) {
    // The fixture's nodes carry no date, so a dated copy of home is made to show removal keeps it.
    Date when{700000000};
    NodePtr dated = std::make_shared<DirectoryNode>([&] {
        DirectoryNode copy = *home;
        copy.modified = when;
        return copy;
    }());
    auto result = removing(dated, "/home/v");
    ASSERT_TRUE(result);
    EXPECT_EQ(result->node->modified, when);
    EXPECT_EQ(result->node->name, "home");
}

TEST_F(HomeTree, RemovingWhatIsNotBelowGivesNothing) {
    // The root itself, ids below a leaf, ids outside the tree and the empty id all give nothing.
    for (const char* target : {"/home", "/home/u/docs/x", "/home/w", "/other", ""})
        EXPECT_FALSE(removing(home, target)) << target;
    EXPECT_FALSE(removing(docs, "/home/u/docs"));  // a leaf never removes itself
}

TEST_F(HomeTree, LookupAndBreadcrumb) {
    struct Case {
        const char* target;
        std::vector<std::string> crumbs;
    } cases[] = {
        {"/home", {"/home"}},
        {"/home/u/music", {"/home", "/home/u", "/home/u/music"}},
        {"/home/v", {"/home", "/home/v"}},
        {"/home/u/musical", {"<nothing>"}},
        {"/var", {"<nothing>"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::spanwell::testing::tableRowName(c, cases));
        EXPECT_EQ(idsOf(breadcrumb(home, c.target)), c.crumbs) << c.target;
        NodePtr found = nodeWithID(home, c.target);
        if (c.crumbs.front() == "<nothing>") EXPECT_FALSE(found) << c.target;
        else EXPECT_TRUE(found && found->id == c.target) << c.target;
    }
    // The lookup returns the stored node itself, not a copy.
    EXPECT_EQ(nodeWithID(home, "/home/u/music"), music);
}

TEST(DirectoryNodeSearch, SiblingWhoseIdIsATextPrefixIsPassedOver) {
    // "/a/b" is a text prefix of "/a/bc/x", so it is searched first and must
    // not end the search.
    NodePtr b = folder("/a/b", {leaf("/a/b/y", 5)});
    NodePtr x = leaf("/a/bc/x", 7, 3);
    NodePtr bc = folder("/a/bc", {x});
    NodePtr a = folder("/a", {b, bc});

    EXPECT_EQ(nodeWithID(a, "/a/bc/x"), x);
    EXPECT_EQ(idsOf(breadcrumb(a, "/a/bc/x")), std::vector<std::string>({"/a", "/a/bc", "/a/bc/x"}));
    auto result = removing(a, "/a/bc/x");
    ASSERT_TRUE(result);
    EXPECT_EQ(result->bytes, 7);
    EXPECT_EQ(result->fileCount, 3);
    EXPECT_EQ((*result->node->children)[0], b);
    // bc lost its only child, so its child list is now absent.
    EXPECT_FALSE((*result->node->children)[1]->children);
}

TEST(DirectoryNodeSearch, SyntheticRootReachesEveryVolume) {
    NodePtr photo = leaf("/media/disk/photo", 40);
    // The root "" holds "/" and "/media/disk" side by side, and "" is a prefix of every id.
    NodePtr root = folder("", {folder("/", {folder("/home", {leaf("/home/u", 9)})}), folder("/media/disk", {photo})});
    EXPECT_EQ(nodeWithID(root, "/media/disk/photo"), photo);
    EXPECT_EQ(nodeWithID(root, ""), root);
    EXPECT_EQ(idsOf(breadcrumb(root, "/home/u")), std::vector<std::string>({"", "/", "/home", "/home/u"}));
    EXPECT_EQ(idsOf(breadcrumb(root, "/media/disk/photo")),
              std::vector<std::string>({"", "/media/disk", "/media/disk/photo"}));
    auto result = removing(root, "/media/disk/photo");
    ASSERT_TRUE(result);
    // Only /home/u's 9 bytes remain after the 40-byte photo is removed.
    EXPECT_EQ(result->node->bytes, 9);
}

TEST(DirectoryNodeSearch, ItemsFoldedIntoASmallerItemsEntryAreFound) {
    // The scan folds a folder's small items into one entry with a synthetic
    // id; the real items inside keep their own paths, which do not begin
    // with that id.
    NodePtr small = folder("/a/small", {leaf("/a/small/z", 2)});
    NodePtr other = leaf("/\u200Bsmaller", 1);
    NodePtr fold = folder("/a/\u200Bsmaller", {small, leaf("/a/tiny", 1)});
    NodePtr a = folder("/a", {leaf("/a/big", 50), fold});
    NodePtr root = folder("/", {a, other});

    // The search goes into the fold entry even though "/a/small/z" does not begin with its id.
    EXPECT_EQ(nodeWithID(root, "/a/small/z"), (*small->children)[0]);
    EXPECT_EQ(nodeWithID(root, "/a/\u200Bsmaller"), fold);
    EXPECT_EQ(idsOf(breadcrumb(root, "/a/small/z")),
              std::vector<std::string>({"/", "/a", "/a/\u200Bsmaller", "/a/small", "/a/small/z"}));
    auto result = removing(root, "/a/small");
    ASSERT_TRUE(result);
    EXPECT_EQ(result->bytes, 2);
    // The tree held 50 + 2 + 1 + 1 = 54 bytes; removing small's 2 leaves 52.
    EXPECT_EQ(result->node->bytes, 52);
    EXPECT_FALSE(nodeWithID(result->node, "/a/small"));

    const struct {
        std::string_view id, holder;
    } holders[] = {{"/a/\u200Bsmaller", "/a"}, {"/\u200Bmore", "/"}, {"/a/b", "/a/b"}, {"", ""}, {"/", "/"}};
    for (const auto& c : holders) EXPECT_EQ(foldHolder(c.id), c.holder) << c.id;
}

TEST(DirectoryNodeSearch, LookupStopsAtARootThatIsNoPrefix) {
    // A malformed tree whose child does not lie below its parent: the lookup
    // never looks inside.
    NodePtr root = folder("/x", {leaf("/a", 1)});
    // "/x" is no prefix of "/a", so the search stops at the root; a null root also gives nothing.
    EXPECT_FALSE(nodeWithID(root, "/a"));
    EXPECT_FALSE(nodeWithID(nullptr, "/a"));
}

TEST(DirectoryNodeSearch, RemovalDoesNotOverflowOnDamagedCounts) {
    // Subtracting INT64_MIN from INT64_MAX would overflow; the counts stay at INT64_MAX instead of
    // wrapping.
    NodePtr root = folder("/r", {leaf("/r/a", INT64_MIN, INT64_MIN)}, INT64_MAX, INT64_MAX);
    auto result = removing(root, "/r/a");
    ASSERT_TRUE(result);
    EXPECT_EQ(result->node->bytes, INT64_MAX);
    EXPECT_EQ(result->node->fileCount, INT64_MAX);
}

TEST(DirectoryNodeSorting, EqualSizesKeepTheirOrder) {
    std::vector<NodePtr> nodes{leaf("A", 10), leaf("B", 30), leaf("C", 10)};
    sortNodesBySize(nodes);
    // Largest first; A and C tie at 10 and keep their original order.
    EXPECT_EQ(idsOf(nodes), std::vector<std::string>({"B", "A", "C"}));

    NodePtr parent = folder("P", {leaf("A", 10), leaf("B", 30), leaf("C", 10)});
    EXPECT_EQ(idsOf(sortedChildren(*parent)), std::vector<std::string>({"B", "A", "C"}));
    // sortedChildren returns a sorted list and leaves the node's own list in its original order.
    EXPECT_EQ(idsOf(*parent->children), std::vector<std::string>({"A", "B", "C"}));
    EXPECT_FALSE(sortedChildren(*folder("P", {})));
    // An empty child list and an absent one both give nothing.
    EXPECT_FALSE(sortedChildren(*leaf("P", 1)));
}

TEST(DirectoryNodeSorting, ShortAndLongListsSortAlike) {
    // Short lists are sorted in place, long ones otherwise: both sides of the
    // boundary, with many equal sizes, in an order that only a stable sort keeps.
    for (size_t count : {0, 1, 2, 3, 31, 32, 33, 200}) {
        std::vector<NodePtr> nodes;
        for (size_t i = 0; i < count; ++i)
            nodes.push_back(leaf("n" + std::to_string(i), static_cast<int64_t>((i * 7919) % 5)));
        std::vector<std::string> expected = idsOf(nodes);
        std::stable_sort(expected.begin(), expected.end(), [](const std::string& a, const std::string& b) {
            // Recomputes each node's size from the number in its id.
            auto size = [](const std::string& id) { return (std::stoul(id.substr(1)) * 7919) % 5; };
            return size(a) > size(b);
        });
        sortNodesBySize(nodes);
        EXPECT_EQ(idsOf(nodes), expected) << count << " nodes";
    }
}

TEST(DirectoryNodeEquality, EveryFieldCounts) {
    auto base = [] {
        // leaf takes id, bytes, file count and date; the child's date lets a change deep in the
        // tree be tested.
        DirectoryNode node = *folder("/a", {leaf("/a/b", 4, 1, Date{5})}, 1, 1);
        node.modified = Date{9};
        return node;
    };
    const DirectoryNode reference = base();
    struct Case {
        const char* change;
        std::function<void(DirectoryNode&)> apply;
    } cases[] = {
        {"id", [](DirectoryNode& n) { n.id = "/b"; }},
        {"name", [](DirectoryNode& n) { n.name = "A"; }},
        {"bytes", [](DirectoryNode& n) { n.bytes += 1; }},
        {"fileCount", [](DirectoryNode& n) { n.fileCount += 1; }},
        {"date absent", [](DirectoryNode& n) { n.modified.reset(); }},
        {"other date", [](DirectoryNode& n) { n.modified = Date{10}; }},
        {"children absent", [](DirectoryNode& n) { n.children.reset(); }},
        {"children empty", [](DirectoryNode& n) { n.children->clear(); }},
        {"extra child", [](DirectoryNode& n) { n.children->push_back(leaf("/a/c", 0)); }},
        {"child's date", [](DirectoryNode& n) { (*n.children)[0] = leaf("/a/b", 4, 1, Date{6}); }},
    };
    DirectoryNode same = base();
    EXPECT_TRUE(same == reference);
    EXPECT_EQ(hashValue(same), hashValue(reference));
    // The std::hash specialization agrees with hashValue.
    EXPECT_EQ(std::hash<DirectoryNode>{}(same), hashValue(reference));
    for (const auto& c : cases) {
        SCOPED_TRACE(::spanwell::testing::tableRowName(c, cases));
        DirectoryNode changed = base();
        c.apply(changed);
        EXPECT_FALSE(changed == reference) << c.change;
        // Each single change makes the node unequal and, for these cases, changes its hash as
        // well.
        EXPECT_NE(hashValue(changed), hashValue(reference)) << c.change;
    }
}

TEST(DirectoryNodeEquality, AbsentAndEmptyChildListsDiffer) {
    DirectoryNode absent = *leaf("/a", 0, 0);
    DirectoryNode empty = absent;
    // emplace makes an empty list present, which differs from having no list at all.
    empty.children.emplace();
    EXPECT_FALSE(absent == empty);
    EXPECT_NE(hashValue(absent), hashValue(empty));
}

TEST(DirectoryNodeEquality, SeparatelyBuiltTreesAreEqual) {
    auto build = [] {
        return folder("", {folder("/", {leaf("/a", 3, 1, Date{-0.0}), leaf("/b", 2)}), leaf("/m", 1)});
    };
    NodePtr one = build();
    NodePtr two = build();
    // Separate builds give distinct pointers, so equality must compare by content.
    ASSERT_NE(one, two);
    EXPECT_TRUE(*one == *two);
    EXPECT_EQ(hashValue(*one), hashValue(*two));
    NodePtr zeroDate = folder("", {folder("/", {leaf("/a", 3, 1, Date{0.0}), leaf("/b", 2)}), leaf("/m", 1)});
    // Dates of -0.0 and 0.0 compare and hash alike.
    EXPECT_TRUE(*one == *zeroDate);
    EXPECT_EQ(hashValue(*one), hashValue(*zeroDate));
}

namespace {

// 2024-03-05 15:42:00 in New York (EST) as seconds since 2001.
Date march5At1542() { return Date::fromUnix(1709671320.0); }

}  // namespace

TEST(DirectoryNodeModifiedText, DashTimeOrMonthAndDay) {
    // The expected texts below are the en_US forms.
    setCurrentLocale("en_US");
    DirectoryNode node;
    // With no date the text is a dash, whatever moment it is measured against.
    EXPECT_EQ(node.modifiedText(march5At1542()), "\u2014");
    EXPECT_EQ(node.modifiedText(), "\u2014");

    node.modified = march5At1542();
    // On the same calendar day only the time is shown, with a narrow no-break space before PM.
    EXPECT_EQ(node.modifiedText(march5At1542().adding(8 * 3600)), "3:42\u202FPM");  // 23:42 the same day
    EXPECT_EQ(node.modifiedText(march5At1542().adding(9 * 3600)), "Mar 5");          // 00:42 the next day
    EXPECT_EQ(node.modifiedText(march5At1542().adding(-16 * 3600)), "Mar 5");        // the day before

    // A date set to now falls on today, so the text is a time ending in AM or PM.
    node.modified = Date::now();
    std::string today = node.modifiedText();
    EXPECT_TRUE(today.ends_with("\u202FAM") || today.ends_with("\u202FPM")) << today;
}
