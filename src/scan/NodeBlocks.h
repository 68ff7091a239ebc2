#pragma once

#include <cstddef>
#include <memory>

#include "model/DirectoryNode.h"

namespace spanwell {

// Makes the nodes of one large tree (a restored saved scan) side by side in
// blocks that the system may back with huge pages, instead of one heap
// allocation each: a million nodes then cost a few hundred page faults
// instead of tens of thousands, and no allocator headers. The first block is
// small, so a small tree costs little.
//
// The nodes are ordinary shared nodes. A block is returned to the system
// when the last node made in it is gone; until then the place of a node that
// died in it is not reused, so a tree that later loses some of its nodes
// holds at most the memory it held when it was made.
class NodeBlocks {
public:
    NodeBlocks() = default;
    ~NodeBlocks();
    NodeBlocks(const NodeBlocks&) = delete;
    NodeBlocks& operator=(const NodeBlocks&) = delete;

    // A new empty node, as std::make_shared<DirectoryNode>() makes one. Only
    // one thread at a time may make nodes; they may die on any thread.
    std::shared_ptr<DirectoryNode> make();

    // The blocks of all NodeBlocks that are not yet returned (for tests).
    static size_t blocksInUse();
    // The blocks made since the process started, returned or not (for benchmarks).
    static size_t blocksMade();

    struct Block;

private:
    Block* current_ = nullptr;
};

}  // namespace spanwell
