#include <gtest/gtest.h>

#include "model/DirectoryNode.h"
#include "support/SmallStack.h"
#include "support/TreeBuilders.h"

using namespace spanwell;
using namespace spanwell::testing;

// A walk can nest folders thousands of levels deep. Each test runs on a small
// stack that recursing once per level would overflow.
namespace {

constexpr size_t veryDeep = 100'000;
constexpr size_t deepPaths = 3'000;

std::string shortID(size_t level) { return "n" + std::to_string(level); }

size_t depthOf(NodePtr node) {
    size_t depth = 0;
    for (; node; node = node->children ? node->children->front() : nullptr) ++depth;
    return depth;
}

}  // namespace

TEST(DeepTree, EqualityAndHashingDoNotRecurse) {
    runOnSmallStack([] {
        NodePtr one = chain(veryDeep, shortID, 1);
        NodePtr two = chain(veryDeep, shortID, 1);
        NodePtr other = chain(veryDeep, shortID, 2);
        EXPECT_TRUE(*one == *two);
        EXPECT_EQ(hashValue(*one), hashValue(*two));
        EXPECT_FALSE(*one == *other);
        EXPECT_NE(hashValue(*one), hashValue(*other));
    });
}

TEST(DeepTree, DestructionDoesNotRecurse) {
    runOnSmallStack([] {
        NodePtr top = chain(veryDeep, shortID, 1);
        // A subtree still owned elsewhere must survive the release of the rest.
        NodePtr middle = top;
        for (size_t i = 0; i < veryDeep / 2; ++i) middle = middle->children->front();
        top.reset();
        EXPECT_EQ(depthOf(middle), veryDeep / 2);
        EXPECT_EQ(middle->id, shortID(veryDeep / 2));

        // A plain value holding the chain is released the same way.
        { DirectoryNode copy = *middle; }
        middle.reset();
    });
}

TEST(DeepTree, SearchesFollowLongPaths) {
    runOnSmallStack([] {
        NodePtr top = chain(deepPaths, nestedPath, 11);
        const std::string bottom = nestedPath(deepPaths - 1);

        NodePtr found = nodeWithID(top, bottom);
        ASSERT_TRUE(found);
        EXPECT_EQ(found->id, bottom);

        auto crumbs = breadcrumb(top, bottom);
        ASSERT_TRUE(crumbs);
        ASSERT_EQ(crumbs->size(), deepPaths);
        EXPECT_EQ(crumbs->front(), top);
        EXPECT_EQ(crumbs->back(), found);

        auto result = removing(top, bottom);
        ASSERT_TRUE(result);
        EXPECT_EQ(result->bytes, 11);
        EXPECT_EQ(depthOf(result->node), deepPaths - 1);
        EXPECT_EQ(result->node->bytes, 0);
        EXPECT_EQ(result->node->fileCount, 0);
        EXPECT_EQ(depthOf(top), deepPaths);
        EXPECT_EQ(top->bytes, 11);

        EXPECT_FALSE(nodeWithID(top, bottom + "/d"));
        EXPECT_FALSE(removing(top, bottom + "/d"));
    });
}
