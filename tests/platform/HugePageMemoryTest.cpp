#include "platform/HugePageMemory.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

using namespace spanwell;

namespace {

using Words = std::vector<uint32_t, LargeArrayAllocator<uint32_t>>;

bool holdsItsIndices(const Words& words) {
    for (size_t i = 0; i < words.size(); ++i)
        if (words[i] != static_cast<uint32_t>(i * 2654435761u)) return false;
    return true;
}

}  // namespace

// A vector on these blocks holds what it was given at every size: from the
// heap, mapped with its pages made at once, and mapped in huge pages, on
// either side of each boundary, filled to its reserve and grown across them
// (each growth copies into a block of the next kind and gives back the last).
TEST(HugePageMemory, AVectorOnItsBlocksKeepsItsValuesAtEverySize) {
    const size_t words[] = {1,
                            (size_t{64} << 10) / 4 - 1,
                            (size_t{64} << 10) / 4,
                            hugePageBytes / 4 - 1,
                            hugePageBytes / 4,
                            hugePageBytes / 4 + 1,
                            3 * hugePageBytes / 4 + 5};
    for (size_t n : words) {
        SCOPED_TRACE(n);
        Words reserved;
        reserved.reserve(n);
        for (size_t i = 0; i < n; ++i) reserved.push_back(static_cast<uint32_t>(i * 2654435761u));
        EXPECT_TRUE(holdsItsIndices(reserved));
        // A block of a huge page or more starts on a huge-page boundary.
        if (n * sizeof(uint32_t) >= hugePageBytes) {
            EXPECT_EQ(reinterpret_cast<uintptr_t>(reserved.data()) % hugePageBytes, 0u);
        }
    }
    Words grown;
    for (size_t i = 0; i < 3 * hugePageBytes / 4; ++i) grown.push_back(static_cast<uint32_t>(i * 2654435761u));
    EXPECT_TRUE(holdsItsIndices(grown));
    Words copied(grown);
    EXPECT_TRUE(holdsItsIndices(copied));
    grown.clear();
    grown.shrink_to_fit();
    EXPECT_TRUE(holdsItsIndices(copied));
}
