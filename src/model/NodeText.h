#pragma once

#include <concepts>
#include <cstddef>
#include <string>
#include <string_view>

namespace spanwell {

namespace nodememory {
// `bytes` for the texts and child lists of size-tree nodes, aligned to
// `align` (at most 16): in the blocks that a NodeBlocks::RedirectThreadNodeMemory
// alive on this thread names, else on the heap.
void* allocate(size_t bytes, size_t align);
void deallocate(void* p, size_t align) noexcept;
}  // namespace nodememory

// Stateless, so that a text or a list is as large as with std::allocator.
// What is made while a tree's nodes are made lies beside them; anything else
// on the heap; each goes back to where it came from.
template <class T>
struct NodeAllocator {
    static_assert(alignof(T) <= 16);
    using value_type = T;
    NodeAllocator() = default;
    template <class U>
    NodeAllocator(const NodeAllocator<U>&) noexcept {}

    T* allocate(size_t n) { return static_cast<T*>(nodememory::allocate(n * sizeof(T), alignof(T))); }
    void deallocate(T* p, size_t) noexcept { nodememory::deallocate(p, alignof(T)); }

    template <class U>
    friend bool operator==(const NodeAllocator&, const NodeAllocator<U>&) {
        return true;
    }
};

// The id and the name of a size-tree node: a string whose characters, for the
// nodes of a large tree, lie in the tree's own blocks instead of one heap
// block each. It reads as a std::string_view; std::string(text) copies it out.
using NodeText = std::basic_string<char, std::char_traits<char>, NodeAllocator<char>>;

// Compares with a std::string as with any string (a template, so that no
// type that merely converts to a text takes part).
template <class T>
    requires std::same_as<T, NodeText>
bool operator==(const T& a, const std::string& b) {
    return std::string_view(a) == std::string_view(b);
}

}  // namespace spanwell
