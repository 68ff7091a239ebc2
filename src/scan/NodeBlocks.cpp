#include "scan/NodeBlocks.h"

#include <sys/mman.h>

#include <atomic>
#include <cstdint>
#include <new>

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
constexpr size_t largeBlock = size_t{2} << 20;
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
    void* raw = mmap(nullptr, size + largeBlock, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (raw == MAP_FAILED) throw std::bad_alloc();
    auto rawStart = reinterpret_cast<uintptr_t>(raw);
    uintptr_t rawEnd = rawStart + size + largeBlock;
    uintptr_t start = (rawStart + largeBlock - 1) & ~(largeBlock - 1);
    if (start > rawStart) munmap(raw, start - rawStart);
    if (start + size < rawEnd) munmap(reinterpret_cast<void*>(start + size), rawEnd - (start + size));
    if (size == largeBlock) madvise(reinterpret_cast<void*>(start), size, MADV_HUGEPAGE);
#ifdef SPANWELL_LSAN
    // The nodes' texts are heap blocks that only the nodes point to.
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

// The block that this thread's NodeBlocks::make() fills.
thread_local Block** filling = nullptr;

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
        size_t bytes = roundUp(n * sizeof(T));
        Block*& block = *filling;
        if (!block || block->used + bytes > block->size) {
            if (bytes > largeBlock - roundUp(sizeof(Block))) throw std::bad_alloc();
            Block* next = newBlock(block ? largeBlock : firstBlock);
            if (block) release(block);
            block = next;
        }
        void* p = reinterpret_cast<char*>(block) + block->used;
        block->used += bytes;
        block->holders.fetch_add(1, std::memory_order_relaxed);
        return static_cast<T*>(p);
    }
    void deallocate(T* p, size_t) { release(blockOf(p)); }

    friend bool operator==(const BlockAllocator&, const BlockAllocator&) { return true; }
};

}  // namespace

NodeBlocks::~NodeBlocks() {
    if (current_) release(current_);
}

std::shared_ptr<DirectoryNode> NodeBlocks::make() {
    struct Filling {
        explicit Filling(Block** block) { filling = block; }
        ~Filling() { filling = nullptr; }
    } scope(&current_);
    return std::allocate_shared<DirectoryNode>(BlockAllocator<DirectoryNode>{});
}

size_t NodeBlocks::blocksInUse() { return blocksAlive.load(std::memory_order_relaxed); }

size_t NodeBlocks::blocksMade() { return blocksEverMade.load(std::memory_order_relaxed); }

}  // namespace spanwell
