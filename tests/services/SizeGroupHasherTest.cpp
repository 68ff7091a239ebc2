#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <utility>
#include <vector>

#include "services/SizeGroupHasher.h"
#include "support/FileFixtures.h"
#include "support/TemporaryFolder.h"

using namespace spanwell;
using spanwell::testing::TemporaryFolder;

namespace {

// Larger than both ends together, so that a mark in the middle is seen only
// when the files are compared in full.
constexpr int64_t size = 400'000;
constexpr int64_t middle = size / 2;

DuplicateCandidate candidate(const std::string& path) {
    struct stat status {};
    EXPECT_EQ(::lstat(path.c_str(), &status), 0) << path;
    return {path, size, static_cast<uint64_t>(status.st_dev), static_cast<uint64_t>(status.st_ino)};
}

// Hashes `paths` as one size group, in that order, and gives each one's
// digest, or nothing.
std::vector<std::optional<Sha256>> hashedAsOneGroup(const std::vector<std::string>& paths, unsigned threads = 2) {
    std::vector<DuplicateCandidate> candidates;
    std::vector<size_t> members;
    for (const auto& path : paths) {
        members.push_back(candidates.size());
        candidates.push_back(candidate(path));
    }
    SizeGroupHasher hasher(candidates, threads);
    hasher.begin(members);
    hasher.finish();
    std::vector<std::optional<Sha256>> digests;
    for (size_t i = 0; i < candidates.size(); ++i) {
        const auto& content = hasher.content(i);
        digests.push_back(content ? std::optional<Sha256>(content->digest) : std::nullopt);
    }
    return digests;
}

}  // namespace

TEST(SizeGroupHasher, HardLinksGetTheirFileDigestWithOrWithoutACopy) {
    // Each case: a file and a hard link to it, with other files of the same
    // size and ends; `digested` tells which of them get a digest.
    struct Case {
        const char* name;
        std::vector<char> others;  // each another file, marked in the middle with this byte
        std::vector<bool> digested;  // the file, its link, then the others
    };
    const Case cases[] = {
        {"links alone", {}, {true, true}},
        {"links and a copy", {'f'}, {true, true, true}},
        {"links and a file unlike it in the middle", {'o'}, {true, true, false}},
        {"links, a copy and a file unlike it", {'o', 'f'}, {true, true, false, true}},
        {"links and two files alike but unlike it", {'o', 'o'}, {true, true, true, true}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TemporaryFolder folder;
        std::vector<std::string> paths{folder / "file", folder / "link"};
        fixtures::sparseFile(paths[0], size, {{0, 'e'}, {middle, 'f'}, {size - 1, 'e'}});
        ASSERT_EQ(::link(paths[0].c_str(), paths[1].c_str()), 0);
        for (char mark : c.others) {
            paths.push_back(folder / ("other" + std::to_string(paths.size())));
            fixtures::sparseFile(paths.back(), size, {{0, 'e'}, {middle, mark}, {size - 1, 'e'}});
        }
        auto digests = hashedAsOneGroup(paths);
        for (size_t i = 0; i < paths.size(); ++i) {
            SCOPED_TRACE(paths[i]);
            ASSERT_EQ(digests[i].has_value(), c.digested[i]);
            if (digests[i]) EXPECT_EQ(*digests[i], fixtures::sha256OfFile(paths[i]));
        }
    }
}

TEST(SizeGroupHasher, CopiesFoundApartInALargeGroupStillMatch) {
    // More files with the same ends than are compared side by side; each
    // pair's two files lie as far apart in the order found as can be.
    const int pairs = static_cast<int>(ContentReader::maxComparedFiles) + 3;
    TemporaryFolder folder;
    std::vector<std::string> paths;
    for (int copy = 0; copy < 2; ++copy)
        for (int pair = 0; pair < pairs; ++pair) {
            paths.push_back(folder / (std::to_string(pair) + "-" + std::to_string(copy)));
            fixtures::sparseFile(paths.back(), size, {{middle, static_cast<char>(pair)}, {middle + 1, static_cast<char>(pair >> 8)}});
        }
    // And one file unlike any.
    paths.push_back(folder / "unlike");
    fixtures::sparseFile(paths.back(), size, {{middle + 2, 'u'}});

    for (unsigned threads : {1u, 3u}) {
        SCOPED_TRACE(threads);
        auto digests = hashedAsOneGroup(paths, threads);
        for (int pair = 0; pair < pairs; ++pair) {
            SCOPED_TRACE(pair);
            ASSERT_TRUE(digests[pair] && digests[pair + pairs]);
            EXPECT_EQ(*digests[pair], fixtures::sha256OfFile(paths[pair]));
            EXPECT_EQ(*digests[pair + pairs], *digests[pair]);
        }
        // Found apart from any copy it might have, it is read in full too.
        if (digests.back()) EXPECT_EQ(*digests.back(), fixtures::sha256OfFile(paths.back()));
    }
}
