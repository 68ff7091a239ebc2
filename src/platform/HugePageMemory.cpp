#include "platform/HugePageMemory.h"

#include <sys/mman.h>

#include <cstdint>
#include <new>

namespace spanwell {

void* mapOnHugePageBoundary(size_t bytes) {
    // A huge page more than asked for, of which the part before the first
    // boundary and the part after the block are given back.
    void* raw = mmap(nullptr, bytes + hugePageBytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (raw == MAP_FAILED) throw std::bad_alloc();
    const auto rawStart = reinterpret_cast<uintptr_t>(raw);
    const uintptr_t rawEnd = rawStart + bytes + hugePageBytes;
    const uintptr_t start = (rawStart + hugePageBytes - 1) & ~(hugePageBytes - 1);
    const uintptr_t end = start + bytes;
    if (start > rawStart) munmap(raw, start - rawStart);
    if (end < rawEnd) munmap(reinterpret_cast<void*>(end), rawEnd - end);
    if (bytes % hugePageBytes == 0) madvise(reinterpret_cast<void*>(start), bytes, MADV_HUGEPAGE);
    return reinterpret_cast<void*>(start);
}

namespace {

// A block from this size up to a huge page is mapped with its pages made at
// once, in one call, rather than one fault at a time as it is filled.
constexpr size_t populatedMin = size_t{64} << 10;

size_t wholeHugePages(size_t bytes) { return (bytes + hugePageBytes - 1) & ~(hugePageBytes - 1); }

}  // namespace

void* allocateLargeBlock(size_t bytes, size_t alignment) {
    if (bytes < populatedMin) return ::operator new(bytes, std::align_val_t{alignment});
    if (bytes < hugePageBytes) {
        void* block = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_POPULATE, -1, 0);
        if (block == MAP_FAILED) throw std::bad_alloc();
        return block;
    }
    if (bytes > SIZE_MAX - 2 * hugePageBytes) throw std::bad_alloc();
    return mapOnHugePageBoundary(wholeHugePages(bytes));
}

void freeLargeBlock(void* block, size_t bytes, size_t alignment) noexcept {
    if (!block) return;
    if (bytes < populatedMin)
        ::operator delete(block, std::align_val_t{alignment});
    else
        munmap(block, bytes < hugePageBytes ? bytes : wholeHugePages(bytes));
}

}  // namespace spanwell
