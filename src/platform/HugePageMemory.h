#pragma once

#include <cstddef>
#include <new>

namespace spanwell {

// The size of the huge pages the kernel gives anonymous memory.
inline constexpr size_t hugePageBytes = size_t{2} << 20;

// Zero-filled anonymous memory of `bytes` bytes that starts on a huge-page
// boundary. When `bytes` is a whole number of huge pages the kernel is asked
// to back it with them: one fault for each, where small pages fault once
// every 4 KiB. Throws std::bad_alloc; freed with munmap(start, bytes).
void* mapOnHugePageBoundary(size_t bytes);

// Blocks for LargeArrayAllocator: one of at least a huge page is mapped in
// whole huge pages (mapOnHugePageBoundary), one of at least 64 KiB is mapped
// with all its pages made in the one call, a smaller one comes from the heap.
void* allocateLargeBlock(size_t bytes, size_t alignment);
void freeLargeBlock(void* block, size_t bytes, size_t alignment) noexcept;

// An allocator for large arrays filled once, such as a vector reserved to its
// final size: filling it faults once per 2 MiB, or not at all, instead of
// once per 4 KiB.
template <class T>
struct LargeArrayAllocator {
    using value_type = T;
    LargeArrayAllocator() = default;
    template <class U>
    LargeArrayAllocator(const LargeArrayAllocator<U>&) noexcept {}

    T* allocate(size_t n) {
        if (n > static_cast<size_t>(-1) / sizeof(T)) throw std::bad_array_new_length();
        return static_cast<T*>(allocateLargeBlock(n * sizeof(T), alignof(T)));
    }
    void deallocate(T* p, size_t n) noexcept { freeLargeBlock(p, n * sizeof(T), alignof(T)); }

    template <class U>
    friend bool operator==(const LargeArrayAllocator&, const LargeArrayAllocator<U>&) {
        return true;
    }
};

}  // namespace spanwell
