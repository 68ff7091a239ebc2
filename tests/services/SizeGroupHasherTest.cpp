#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <latch>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "services/SizeGroupHasher.h"
#include "support/FileFixtures.h"
#include "support/TableRowName.h"
#include "support/TemporaryFolder.h"

using namespace spanwell;
namespace fx = spanwell::testing;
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

// What the workers' readers did, by inode: the bytes they read of each file,
// and the reads they were made to fail.
struct ReadLog {
    std::mutex mutex;
    std::map<uint64_t, int64_t> bytesRead;
    uint64_t failingInode = 0;
    int64_t failingOffset = -1;
    int failures = 0;
};

// A reader that logs its reads and fails the read of `failingInode` at
// exactly `failingOffset`, as a disk error in the middle of a file would.
class LoggingReader : public ContentReader {
public:
    explicit LoggingReader(ReadLog& log) : log_(log) {}

protected:
    bool readAt(int fd, unsigned char* into, size_t count, int64_t offset) override {
        struct stat status {};
        if (::fstat(fd, &status) != 0) return false;
        {
            std::lock_guard lock(log_.mutex);
            if (static_cast<uint64_t>(status.st_ino) == log_.failingInode && offset == log_.failingOffset) {
                ++log_.failures;
                return false;
            }
            log_.bytesRead[static_cast<uint64_t>(status.st_ino)] += static_cast<int64_t>(count);
        }
        return ContentReader::readAt(fd, into, count, offset);
    }

private:
    ReadLog& log_;
};

// Hashes `paths` as one size group, in that order, and gives each one's
// digest, or nothing; with `log`, its workers' readers log their reads there.
std::vector<std::optional<Sha256>> hashedAsOneGroup(const std::vector<std::string>& paths, unsigned threads = 2,
                                                    ReadLog* log = nullptr) {
    std::vector<DuplicateCandidate> candidates;
    std::vector<size_t> members;
    for (const auto& path : paths) {
        members.push_back(candidates.size());
        candidates.push_back(candidate(path));
    }
    SizeGroupHasher::ReaderFactory makeReader;
    if (log) makeReader = [log] { return std::make_unique<LoggingReader>(*log); };
    SizeGroupHasher hasher(candidates, threads, makeReader);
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

TEST(SizeGroupHasher, HardLinksGetTheirFileDigestOnlyWhereAnotherFileHoldsTheSameBytes) {
    // Each case: a file and a hard link to it, with other files of the same
    // size and ends; `digested` tells which of them get a digest. The links
    // of one file are no copies of each other: alone, the file is not read.
    struct Case {
        const char* name;
        std::vector<char> others;  // each another file, marked in the middle with this byte
        std::vector<bool> digested;  // the file, its link, then the others
        bool fileRead;
    };
    const Case cases[] = {
        {"links alone", {}, {false, false}, false},
        {"links and a copy", {'f'}, {true, true, true}, true},
        {"links and a file unlike it in the middle", {'o'}, {false, false, false}, true},
        {"links, a copy and a file unlike it", {'o', 'f'}, {true, true, false, true}, true},
        {"links and two files alike but unlike it", {'o', 'o'}, {false, false, true, true}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TemporaryFolder folder;
        std::vector<std::string> paths{folder / "file", folder / "link"};
        fx::sparseFile(paths[0], size, {{0, 'e'}, {middle, 'f'}, {size - 1, 'e'}});
        ASSERT_EQ(::link(paths[0].c_str(), paths[1].c_str()), 0);
        for (char mark : c.others) {
            paths.push_back(folder / ("other" + std::to_string(paths.size())));
            fx::sparseFile(paths.back(), size, {{0, 'e'}, {middle, mark}, {size - 1, 'e'}});
        }
        ReadLog log;
        auto digests = hashedAsOneGroup(paths, 2, &log);
        for (size_t i = 0; i < paths.size(); ++i) {
            SCOPED_TRACE(paths[i]);
            ASSERT_EQ(digests[i].has_value(), c.digested[i]);
            if (digests[i]) {
                EXPECT_EQ(*digests[i], fx::sha256OfFile(paths[i]));
            }
        }
        struct stat status {};
        ASSERT_EQ(::stat(paths[0].c_str(), &status), 0);
        EXPECT_EQ(log.bytesRead.contains(static_cast<uint64_t>(status.st_ino)), c.fileRead);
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
            fx::sparseFile(paths.back(), size, {{middle, static_cast<char>(pair)}, {middle + 1, static_cast<char>(pair >> 8)}});
        }
    // And one file unlike any.
    paths.push_back(folder / "unlike");
    fx::sparseFile(paths.back(), size, {{middle + 2, 'u'}});

    for (unsigned threads : {1u, 3u}) {
        SCOPED_TRACE(threads);
        auto digests = hashedAsOneGroup(paths, threads);
        for (int pair = 0; pair < pairs; ++pair) {
            SCOPED_TRACE(pair);
            ASSERT_TRUE(digests[pair] && digests[pair + pairs]);
            EXPECT_EQ(*digests[pair], fx::sha256OfFile(paths[pair]));
            EXPECT_EQ(*digests[pair + pairs], *digests[pair]);
        }
        // Found apart from any copy it might have, it is read in full too.
        if (digests.back()) {
            EXPECT_EQ(*digests.back(), fx::sha256OfFile(paths.back()));
        }
    }
}

TEST(SizeGroupHasher, FilesAreToldApartByTheirEndsFirstAndOnlyIdenticalOnesGetADigest) {
    // Several comparison reads long, so that a file unlike the others in the
    // middle is left before its end.
    constexpr int64_t longSize = 3 * (1 << 20) + 4321;
    constexpr int64_t edge = ContentReader::edgeBytes;
    enum class Read { Ends, Partly, Whole };  // how much of a file the hasher read
    struct File {
        int64_t offset;  // where its one mark lies
        char mark;
        bool digested;
        Read read;
    };
    struct Case {
        const char* name;
        std::vector<File> files;
        int failing = -1;  // the file whose read at 1 MiB fails
    };
    const int64_t mid = longSize / 2, last = longSize - 1;
    const Case cases[] = {
        {"three identical", {{mid, 'a', true, Read::Whole}, {mid, 'a', true, Read::Whole}, {mid, 'a', true, Read::Whole}}},
        {"one unlike in its first byte",
         {{0, 'a', true, Read::Whole}, {0, 'b', false, Read::Ends}, {0, 'a', true, Read::Whole}}},
        {"one unlike in its last byte",
         {{last, 'a', true, Read::Whole}, {last, 'a', true, Read::Whole}, {last, 'b', false, Read::Ends}}},
        {"one unlike in a middle byte, found first",
         {{mid, 'b', false, Read::Partly}, {mid, 'a', true, Read::Whole}, {mid, 'a', true, Read::Whole}}},
        {"one unlike just past its first end",
         {{edge, 'a', true, Read::Whole}, {edge, 'b', false, Read::Partly}, {edge, 'a', true, Read::Whole}}},
        {"two unlike in a middle byte only", {{mid, 'a', false, Read::Partly}, {mid, 'b', false, Read::Partly}}},
        {"one failing to read half way",
         {{mid, 'a', true, Read::Whole}, {mid, 'a', false, Read::Partly}, {mid, 'a', true, Read::Whole}},
         1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(spanwell::testing::tableRowName(c, cases));
        TemporaryFolder folder;
        std::vector<DuplicateCandidate> candidates;
        std::vector<size_t> members;
        for (size_t i = 0; i < c.files.size(); ++i) {
            const std::string path = folder / std::to_string(i);
            fx::sparseFile(path, longSize, {{c.files[i].offset, c.files[i].mark}});
            DuplicateCandidate file = candidate(path);
            file.size = longSize;
            members.push_back(candidates.size());
            candidates.push_back(file);
        }
        ReadLog log;
        if (c.failing >= 0) {
            log.failingInode = candidates[static_cast<size_t>(c.failing)].inode;
            log.failingOffset = 1 << 20;
        }
        {
            SizeGroupHasher hasher(candidates, 2, [&log] { return std::make_unique<LoggingReader>(log); });
            hasher.begin(members);
            hasher.finish();
            for (size_t i = 0; i < c.files.size(); ++i) {
                SCOPED_TRACE(i);
                const auto& content = hasher.content(i);
                ASSERT_EQ(content.has_value(), c.files[i].digested);
                if (content) {
                    EXPECT_EQ(content->digest, fx::sha256OfFile(candidates[i].path));
                }
            }
        }
        // The failing read was made, and the file was dropped for it.
        EXPECT_EQ(log.failures, c.failing >= 0 ? 1 : 0);
        for (size_t i = 0; i < c.files.size(); ++i) {
            SCOPED_TRACE(i);
            const int64_t bytes = log.bytesRead[candidates[i].inode];
            switch (c.files[i].read) {
                case Read::Ends: EXPECT_EQ(bytes, 2 * edge); break;
                case Read::Partly:
                    EXPECT_GT(bytes, 2 * edge);
                    EXPECT_LT(bytes, 2 * edge + longSize);
                    break;
                case Read::Whole: EXPECT_EQ(bytes, 2 * edge + longSize); break;
            }
        }
    }
}

namespace {

// A reader that holds its first read until `begun` is counted down, and
// notes which file each later read was of, by inode, in order.
class OrderLoggingReader : public ContentReader {
public:
    OrderLoggingReader(std::latch& begun, std::vector<uint64_t>& order) : begun_(begun), order_(order) {}

protected:
    bool readAt(int fd, unsigned char* into, size_t count, int64_t offset) override {
        if (first_) begun_.wait();
        first_ = false;
        struct stat status {};
        if (::fstat(fd, &status) != 0) return false;
        order_.push_back(static_cast<uint64_t>(status.st_ino));
        return ContentReader::readAt(fd, into, count, offset);
    }

private:
    std::latch& begun_;
    std::vector<uint64_t>& order_;
    bool first_ = true;
};

}  // namespace

TEST(SizeGroupHasher, AWorkerComparesQueuedGroupsTogetherAndEachGetsItsOwnDigests) {
    // Three size groups of two copies and a file unlike them in the middle,
    // of other lengths. The one worker's first read waits until all are
    // begun, so that when it comes to the first comparison, the others wait
    // in the queue: it takes them beside it.
    const int64_t sizes[] = {3 * (1 << 20) + 11, (1 << 20) + 5, 2 * (1 << 20)};
    TemporaryFolder folder;
    std::vector<DuplicateCandidate> candidates;
    std::vector<std::vector<size_t>> groups;
    for (int64_t groupSize : sizes) {
        groups.emplace_back();
        for (char mark : {'a', 'a', 'b'}) {
            const std::string path = folder / std::to_string(candidates.size());
            fx::sparseFile(path, groupSize, {{groupSize / 2, mark}});
            DuplicateCandidate file = candidate(path);
            file.size = groupSize;
            groups.back().push_back(candidates.size());
            candidates.push_back(file);
        }
    }
    std::latch begun(1);
    std::vector<uint64_t> order;
    {
        SizeGroupHasher hasher(candidates, 1,
                               [&] { return std::make_unique<OrderLoggingReader>(begun, order); });
        for (const auto& members : groups) hasher.begin(members);
        begun.count_down();
        hasher.finish();
        for (size_t i = 0; i < candidates.size(); ++i) {
            SCOPED_TRACE(i);
            const auto& content = hasher.content(i);
            ASSERT_EQ(content.has_value(), i % 3 != 2);
            if (content) {
                EXPECT_EQ(content->digest, fx::sha256OfFile(candidates[i].path));
            }
        }
    }
    // The first group's comparison had begun before, and went on after, reads
    // of the second group's files.
    auto groupOf = [&](uint64_t inode) {
        for (size_t g = 0; g < groups.size(); ++g)
            for (size_t member : groups[g])
                if (candidates[member].inode == inode) return g;
        return groups.size();
    };
    // Past the ends: the two reads of each file's ends come first.
    const std::vector<uint64_t> compared(order.begin() + 2 * static_cast<std::ptrdiff_t>(candidates.size()), order.end());
    ASSERT_FALSE(compared.empty());
    EXPECT_EQ(groupOf(compared.front()), 0u);
    const auto lastOfFirst = std::find_if(compared.rbegin(), compared.rend(), [&](uint64_t inode) { return groupOf(inode) == 0; });
    const auto secondRead = std::find_if(compared.begin(), compared.end(), [&](uint64_t inode) { return groupOf(inode) == 1; });
    ASSERT_NE(secondRead, compared.end());
    EXPECT_LT(secondRead - compared.begin(), compared.rend() - lastOfFirst - 1);
}
