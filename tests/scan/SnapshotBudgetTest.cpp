// Crafted saved scans whose objects are shared or cyclic cost a decoder far
// more than their size unless every byte of text, every node and every list it
// makes is counted against a budget of the file's size.
#include <gtest/gtest.h>
#include <sys/resource.h>

#include <fstream>
#include <string>

#include "scan/SnapshotStore.h"
#include "support/ChildProcesses.h"
#include "support/CraftedSnapshots.h"
#include "support/FileFixtures.h"
#include "support/TemporaryFolder.h"
#include "support/TableRowName.h"

using namespace spanwell;
namespace fx = spanwell::testing;

namespace {

struct CraftedCase {
    const char* what;
    std::vector<uint8_t> bytes;
};

std::vector<CraftedCase> craftedCases() {
    std::vector<CraftedCase> cases;
    cases.push_back({"a node that is its own child", fx::selfReferencingNodeSnapshot(10'000)});
    cases.push_back({"one 1 MB text as the id and name of 2,000 nodes",
                     fx::sharedTextNodesSnapshot(1 << 20, 2'000)});
    cases.push_back({"200,000 size-index keys that are one 16 KB text",
                     fx::sharedIndexKeySnapshot(16 << 10, 200'000)});
    return cases;
}

// What the decoder may spend on a file: a small multiple of its size and a
// fixed allowance, far below what these files would make if decoded.
uint64_t smallMultipleOf(size_t bytes) { return 16 * uint64_t{bytes} + (uint64_t{8} << 20); }

bool underSanitizer() {
#if defined(__SANITIZE_ADDRESS__)
    return true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
    return true;
#endif
#endif
    return false;
}

// Virtual memory of this process now, in bytes.
uint64_t virtualSize() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmSize:", 0) == 0) return std::stoull(line.substr(7)) * 1024;
    return 0;
}

}  // namespace

TEST(SnapshotBudget, CraftedFilesDecodeToNothingAfterBoundedWork) {
    for (const CraftedCase& c : craftedCases()) {
        SnapshotDecoding decoding;
        EXPECT_FALSE(decodeSnapshotEnvelope(c.bytes, &decoding)) << c.what;
        EXPECT_GT(decoding.spent, 0u) << c.what;
        EXPECT_LE(decoding.spent, smallMultipleOf(c.bytes.size())) << c.what << ": " << c.bytes.size() << " bytes";
    }
}

TEST(SnapshotBudget, AGoodFileSpendsWithinItsBudget) {
    // The same shapes, small enough to be plausible, still decode: sharing is
    // what other writers do for equal values.
    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
    } cases[] = {
        {"100 nodes sharing a 100-byte text", fx::sharedTextNodesSnapshot(100, 100)},
        {"an index whose 1,000 keys are one text", fx::sharedIndexKeySnapshot(100, 1'000)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::spanwell::testing::tableRowName(c, cases));
        SnapshotDecoding decoding;
        auto envelope = decodeSnapshotEnvelope(c.bytes, &decoding);
        ASSERT_TRUE(envelope) << c.what;
        EXPECT_GT(decoding.spent, 0u) << c.what;
    }
    auto shared = decodeSnapshotEnvelope(fx::sharedTextNodesSnapshot(100, 100));
    ASSERT_TRUE(shared);
    EXPECT_EQ(shared->scan.tree->children->size(), 100u);
    EXPECT_EQ(shared->scan.tree->children->back()->id.size(), 100u);
}

// Decoding each crafted file, and restoring it from disk (also with a hole
// that makes it look a thousand times larger, and as a large file of
// zeros), fits in a few hundred megabytes of address space and gives nothing.
TEST(SnapshotBudget, CraftedFilesFitInASmallAddressSpace) {
    if (underSanitizer()) GTEST_SKIP() << "the sanitizer reserves more address space than any cap allows";
    spanwell::testing::TemporaryFolder folder;
    std::vector<CraftedCase> cases = craftedCases();
    const std::string sparse = folder / "sparse.plist";
    fx::writeWithHole(sparse, fx::selfReferencingNodeSnapshot(10'000), uint64_t{1} << 30);
    const std::string zeros = folder / "zeros.plist";
    fx::sparseFile(zeros, int64_t{2} << 30);
    std::vector<std::string> files;
    for (size_t i = 0; i < cases.size(); ++i) {
        files.push_back(folder / ("crafted-" + std::to_string(i) + ".plist"));
        std::ofstream(files.back(), std::ios::binary)
            .write(reinterpret_cast<const char*>(cases[i].bytes.data()), static_cast<std::streamsize>(cases[i].bytes.size()));
    }
    files.push_back(sparse);
    files.push_back(zeros);

    int status = fx::runInChild([&] {
        const rlimit cap{virtualSize() + (uint64_t{256} << 20), RLIM_INFINITY};
        if (setrlimit(RLIMIT_AS, &cap) != 0) return 2;
        for (const CraftedCase& c : cases) {
            SCOPED_TRACE(::spanwell::testing::tableRowName(c, cases));
            if (decodeSnapshotEnvelope(c.bytes)) return 3;
        }
        for (const std::string& file : files)
            if (SnapshotStore::loadFrom(file)) return 4;
        return 0;
    });
    EXPECT_EQ(status, 0) << "2: no cap, 3: a crafted file decoded, 4: a crafted file restored, -1: out of memory";
}
