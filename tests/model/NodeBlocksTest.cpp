#include "model/NodeBlocks.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

using namespace spanwell;

TEST(NodeBlocks, NodesAreOrdinarySharedNodesAndTheirBlocksGoWithTheLastOfThem) {
    const size_t before = NodeBlocks::blocksInUse();
    std::vector<std::shared_ptr<DirectoryNode>> nodes;
    {
        NodeBlocks blocks;
        // Enough nodes for several blocks: a small first one, then large ones.
        for (int i = 0; i < 40'000; ++i) {
            auto node = blocks.make();
            node->id = "/data/a-rather-long-folder-name-that-lives-on-the-heap/" + std::to_string(i);
            node->bytes = i;
            nodes.push_back(std::move(node));
        }
        EXPECT_GE(NodeBlocks::blocksInUse(), before + 3);
    }
    for (int i = 0; i < 40'000; ++i) {
        ASSERT_EQ(nodes[static_cast<size_t>(i)]->bytes, i);
        ASSERT_EQ(nodes[static_cast<size_t>(i)].use_count(), 1);
    }
    // Nodes may die on any thread; a block stays while any node in it lives.
    std::shared_ptr<DirectoryNode> last = nodes.back();
    std::thread([moved = std::move(nodes)]() mutable { moved.clear(); }).join();
    EXPECT_EQ(NodeBlocks::blocksInUse(), before + 1);
    EXPECT_EQ(last->id, "/data/a-rather-long-folder-name-that-lives-on-the-heap/39999");
    last.reset();
    EXPECT_EQ(NodeBlocks::blocksInUse(), before);
}

TEST(NodeBlocks, ATreeOfBlockNodesLetsGoOfEverything) {
    const size_t before = NodeBlocks::blocksInUse();
    NodePtr root;
    {
        NodeBlocks blocks;
        // A chain far deeper than the call stack, each node the only owner of the next.
        std::shared_ptr<DirectoryNode> top = blocks.make();
        root = top;
        for (int i = 0; i < 100'000; ++i) {
            auto child = blocks.make();
            top->children.emplace().push_back(child);
            top = child;
        }
    }
    EXPECT_GT(NodeBlocks::blocksInUse(), before);
    root.reset();
    EXPECT_EQ(NodeBlocks::blocksInUse(), before);
}

TEST(NodeBlocks, TextsMadeWhileRedirectedLieInTheBlocksAndKeepThemUntilTheyGo) {
    const size_t before = NodeBlocks::blocksInUse();
    const std::string path = "/home/someone/a/folder/name/far/longer/than/a/short/string/holds/inline";
    NodeText inBlock, onHeap, afterInner;
    std::shared_ptr<DirectoryNode> node;
    {
        NodeBlocks blocks;
        NodeBlocks::RedirectThreadNodeMemory intoBlocks(&blocks);
        node = blocks.make();
        node->id = path;
        inBlock = NodeText(path);
        {
            // A redirect to no blocks sends texts to the heap again, until it ends.
            NodeBlocks::RedirectThreadNodeMemory toHeap(nullptr);
            onHeap = NodeText(path + "/heap");
        }
        afterInner = NodeText(path + "/block");
    }
    EXPECT_EQ(NodeBlocks::blocksInUse(), before + 1);
    node.reset();
    NodeText().swap(afterInner);  // assigning an empty text would keep its capacity
    // Copied outside any redirect: the copy is on the heap and outlives the block.
    NodeText copy = inBlock;
    EXPECT_EQ(NodeBlocks::blocksInUse(), before + 1);
    NodeText().swap(inBlock);
    EXPECT_EQ(NodeBlocks::blocksInUse(), before);
    EXPECT_EQ(copy, path);
    EXPECT_EQ(onHeap, path + "/heap");
    // Texts of every length, made, grown and dropped while redirected, read back whole.
    {
        NodeBlocks blocks;
        NodeBlocks::RedirectThreadNodeMemory intoBlocks(&blocks);
        std::vector<NodeText> texts;
        for (size_t length = 0; length < 300; ++length) texts.emplace_back(length, static_cast<char>('a' + length % 26));
        for (NodeText& text : texts) text.append(40, '/');
        for (size_t length = 0; length < 300; ++length)
            ASSERT_EQ(texts[length], std::string(length, static_cast<char>('a' + length % 26)) + std::string(40, '/'));
    }
    EXPECT_EQ(NodeBlocks::blocksInUse(), before);
}

TEST(NodeBlocks, ChildListsMadeWhileRedirectedLieInTheBlocks) {
    const size_t before = NodeBlocks::blocksInUse();
    NodeList list;
    {
        NodeBlocks blocks;
        NodeBlocks::RedirectThreadNodeMemory intoBlocks(&blocks);
        // Nodes of the heap, in a list of the block.
        for (int i = 0; i < 3; ++i) list.push_back(std::make_shared<DirectoryNode>());
    }
    EXPECT_EQ(NodeBlocks::blocksInUse(), before + 1);
    NodeList copy = list;  // made while nothing redirects: on the heap
    NodeList().swap(list);
    EXPECT_EQ(NodeBlocks::blocksInUse(), before);
    ASSERT_EQ(copy.size(), 3u);
    EXPECT_EQ(copy[2].use_count(), 1);
}
