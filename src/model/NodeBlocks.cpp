#include "model/NodeBlocks.h"

#include <sys/mman.h>

#include <atomic>
#include <cstdint>
#include <new>

#include "platform/HugePageMemory.h"

#if defined(__SANITIZE_ADDRESS__)
#define SPANWELL_LSAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define SPANWELL_LSAN 1
#endif
#endif
#ifdef SPANWELL_LSAN
#include <sanitizer/lsan_interface.h>
#endif

namespace spanwell {

namespace {

// Every block starts on a boundary of the largest block size, so that the
// block of any node is found from its address alone.
constexpr size_t largeBlock = hugePageBytes;
constexpr size_t firstBlock = size_t{64} << 10;
constexpr size_t alignment = 16;

size_t roundUp(size_t n) { return (n + alignment - 1) & ~(alignment - 1); }

std::atomic<size_t> blocksAlive{0};
std::atomic<size_t> blocksEverMade{0};

}  // namespace

struct NodeBlocks::Block {
    explicit Block(size_t s) : size(s) {}
    // The nodes alive in the block, and one while it is the block being filled.
    std::atomic<size_t> holders{1};
    size_t size;
    size_t used = 0;
};

namespace {

using Block = NodeBlocks::Block;

Block* newBlock(size_t size) {
    // Blocks are smaller than a huge page or one whole huge page.
    const auto start = reinterpret_cast<uintptr_t>(mapOnHugePageBoundary(size));
#ifdef SPANWELL_LSAN
    // Nodes may point to texts and lists on the heap that nothing else points to.
    __lsan_register_root_region(reinterpret_cast<void*>(start), size);
#endif
    auto* block = new (reinterpret_cast<void*>(start)) Block(size);
    block->used = roundUp(sizeof(Block));
    blocksAlive.fetch_add(1, std::memory_order_relaxed);
    blocksEverMade.fetch_add(1, std::memory_order_relaxed);
    return block;
}

void release(Block* block) {
    if (block->holders.fetch_sub(1, std::memory_order_acq_rel) != 1) return;
    size_t size = block->size;
    block->~Block();
#ifdef SPANWELL_LSAN
    __lsan_unregister_root_region(block, size);
#endif
    munmap(block, size);
    blocksAlive.fetch_sub(1, std::memory_order_relaxed);
}

Block* blockOf(const void* p) {
    return reinterpret_cast<Block*>(reinterpret_cast<uintptr_t>(p) & ~(largeBlock - 1));
}

// The block that this thread's nodes, texts and lists are made in, while a
// NodeBlocks::make() runs or a RedirectThreadNodeMemory is alive; null when
// they go to the heap.
thread_local Block** redirectedTo = nullptr;

// `bytes` from the block being filled, starting on a multiple of `align`;
// a new block when it is full.
char* take(size_t bytes, size_t align) {
    Block*& block = *redirectedTo;
    size_t at = block ? (block->used + align - 1) & ~(align - 1) : 0;
    if (!block || at + bytes > block->size) {
        if (bytes > largeBlock - roundUp(sizeof(Block))) throw std::bad_alloc();
        Block* next = newBlock(block ? largeBlock : firstBlock);
        if (block) release(block);
        block = next;
        at = block->used;
    }
    block->used = at + bytes;
    block->holders.fetch_add(1, std::memory_order_relaxed);
    return reinterpret_cast<char*>(block) + at;
}

// Stateless, so that it takes no room in each node's control block: memory
// comes from the block being filled and goes back to the block it lies in.
template <class T>
struct BlockAllocator {
    using value_type = T;
    BlockAllocator() = default;
    template <class U>
    BlockAllocator(const BlockAllocator<U>&) {}

    T* allocate(size_t n) {
        static_assert(alignof(T) <= alignment);
        return reinterpret_cast<T*>(take(roundUp(n * sizeof(T)), alignment));
    }
    void deallocate(T* p, size_t) { release(blockOf(p)); }

    friend bool operator==(const BlockAllocator&, const BlockAllocator&) { return true; }
};

// What nodememory::allocate hands out follows a header of its alignment,
// whose last byte says where it lies.
constexpr char onHeap = 0;
constexpr char inBlock = 1;

}  // namespace

NodeBlocks::~NodeBlocks() {
    if (current_) release(current_);
}

std::shared_ptr<DirectoryNode> NodeBlocks::make() {
    RedirectThreadNodeMemory scope(this);
    return std::allocate_shared<DirectoryNode>(BlockAllocator<DirectoryNode>{});
}

NodeBlocks::RedirectThreadNodeMemory::RedirectThreadNodeMemory(NodeBlocks* blocks) : previous_(redirectedTo) {
    redirectedTo = blocks ? &blocks->current_ : nullptr;
}

NodeBlocks::RedirectThreadNodeMemory::~RedirectThreadNodeMemory() { redirectedTo = previous_; }

namespace nodememory {

void* allocate(size_t bytes, size_t align) {
    char* p;
    char where;
    if (redirectedTo && bytes < largeBlock / 2) {
        p = take(bytes + align, align);
        where = inBlock;
    } else {
        p = static_cast<char*>(::operator new(bytes + align));
        where = onHeap;
    }
    p += align;
    p[-1] = where;
    return p;
}

void deallocate(void* memory, size_t align) noexcept {
    char* p = static_cast<char*>(memory);
    if (p[-1] == inBlock)
        release(blockOf(p - align));
    else
        ::operator delete(p - align);
}

}  // namespace nodememory

size_t NodeBlocks::blocksInUse() { return blocksAlive.load(std::memory_order_relaxed); }

size_t NodeBlocks::blocksMade() { return blocksEverMade.load(std::memory_order_relaxed); }

}  // namespace spanwell
