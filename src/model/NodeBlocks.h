#pragma once

#include <cstddef>
#include <memory>

#include "model/DirectoryNode.h"

namespace spanwell {

// Makes the nodes of one large tree (a walk, a restored saved scan) side by
// side in blocks that the system may back with huge pages, instead of one
// heap allocation each: a million nodes then cost a few hundred page faults
// instead of tens of thousands, and no allocator headers. The first block is
// small, so a small tree costs little. The texts (NodeText) and child lists
// (NodeList) made on a thread while a RedirectThreadNodeMemory is alive there
// lie in the same blocks.
//
// The nodes are ordinary shared nodes. A block is returned to the system
// when the last node made in it is gone; until then the place of a node that
// died in it is not reused, so a tree that later loses some of its nodes
// holds at most the memory it held when it was made.
class NodeBlocks {
public:
    struct Block;

    NodeBlocks() = default;
    ~NodeBlocks();
    NodeBlocks(const NodeBlocks&) = delete;
    NodeBlocks& operator=(const NodeBlocks&) = delete;

    // A new empty node, as std::make_shared<DirectoryNode>() makes one. Only
    // one thread at a time may make nodes; they may die on any thread.
    std::shared_ptr<DirectoryNode> make();

    // While alive, EVERY NodeText and NodeList made or grown on this thread,
    // by any code (not only the lines in its scope that name it), takes its
    // memory from `blocks` (none: from the heap, as always). Nothing at the
    // place where such a text or list is made shows this, so each scope that
    // holds one says in a comment what it puts in the blocks. Hold one
    // around making a node and setting its texts and children; at any other
    // time they take heap memory as a std::string or std::vector does. What
    // lands in a block is never reused there, so keep short lived texts and
    // lists out of such a scope. They nest; the innermost holds.
    class RedirectThreadNodeMemory {
    public:
        explicit RedirectThreadNodeMemory(NodeBlocks* blocks);
        ~RedirectThreadNodeMemory();
        RedirectThreadNodeMemory(const RedirectThreadNodeMemory&) = delete;
        RedirectThreadNodeMemory& operator=(const RedirectThreadNodeMemory&) = delete;

    private:
        Block** previous_;
    };

    // The blocks of all NodeBlocks that are not yet returned (for tests).
    static size_t blocksInUse();
    // The blocks made since the process started, returned or not (for benchmarks).
    static size_t blocksMade();

private:
    Block* current_ = nullptr;
};

}  // namespace spanwell
