#pragma once

#include <concepts>
#include <cstddef>
#include <string>
#include <string_view>

namespace spanwell {

namespace nodetext {
// `n` bytes for the characters of a node text: in the blocks that a
// NodeBlocks::Filling on this thread fills, else on the heap.
char* allocate(size_t n);
void deallocate(char* p) noexcept;
}  // namespace nodetext

// Stateless, so that a text is as large as a std::string. A text made while
// a tree's nodes are made lies beside them; any other on the heap; each goes
// back to where it came from.
template <class T>
struct NodeTextAllocator {
    static_assert(sizeof(T) == 1, "node texts are bytes");
    using value_type = T;
    NodeTextAllocator() = default;
    template <class U>
    NodeTextAllocator(const NodeTextAllocator<U>&) noexcept {}

    T* allocate(size_t n) { return reinterpret_cast<T*>(nodetext::allocate(n)); }
    void deallocate(T* p, size_t) noexcept { nodetext::deallocate(reinterpret_cast<char*>(p)); }

    friend bool operator==(const NodeTextAllocator&, const NodeTextAllocator&) { return true; }
};

// The id and the name of a size-tree node: a string whose characters, for the
// nodes of a large tree, lie in the tree's own blocks instead of one heap
// block each. It reads as a std::string_view; std::string(text) copies it out.
using NodeText = std::basic_string<char, std::char_traits<char>, NodeTextAllocator<char>>;

// Compares with a std::string as with any string (a template, so that no
// type that merely converts to a text takes part).
template <class T>
    requires std::same_as<T, NodeText>
bool operator==(const T& a, const std::string& b) {
    return std::string_view(a) == std::string_view(b);
}

}  // namespace spanwell
