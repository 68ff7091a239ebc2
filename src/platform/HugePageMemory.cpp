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

}  // namespace spanwell
