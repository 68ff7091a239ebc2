#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <latch>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <thread>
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

// The inode of the open file `fd`, or 0 when it cannot be told.
uint64_t inodeOf(int fd) {
    struct stat status {};
    return ::fstat(fd, &status) == 0 ? static_cast<uint64_t>(status.st_ino) : 0;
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
        const uint64_t inode = inodeOf(fd);
        if (inode == 0) return false;
        {
            std::lock_guard lock(log_.mutex);
            if (inode == log_.failingInode && offset == log_.failingOffset) {
                ++log_.failures;
                return false;
            }
            log_.bytesRead[inode] += static_cast<int64_t>(count);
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
        const uint64_t inode = inodeOf(fd);
        if (inode == 0) return false;
        order_.push_back(inode);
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

namespace {

// What the readers of one hasher share in the tests of how comparisons are
// spread over two workers. Every read waits until `started` (all groups
// begun); the ends of `gated` wait until `released`, which holds one worker
// back while the other takes the comparisons; each comparison read is noted.
struct Script {
    std::mutex mutex;
    std::condition_variable changed;
    bool started = false;
    uint64_t gated = 0;
    bool released = false;
    struct Read {
        const void* reader;
        uint64_t inode;
    };
    std::vector<Read> comparisonReads;
    // With the lock held, after each comparison read is noted: may release.
    std::function<void(Script&)> onRead;
    // With the lock held: whether the next comparison read is slowed down.
    std::function<bool(const Script&)> slow;

    void set(bool Script::*flag) {
        {
            std::lock_guard lock(mutex);
            this->*flag = true;
        }
        changed.notify_all();
    }
    // The readers that made comparison reads of `inode`.
    std::set<const void*> readersOf(uint64_t inode) const {
        std::set<const void*> readers;
        for (const Read& read : comparisonReads)
            if (read.inode == inode) readers.insert(read.reader);
        return readers;
    }
};

class ScriptedReader : public ContentReader {
public:
    explicit ScriptedReader(Script& script) : script_(script) {}

protected:
    bool readAt(int fd, unsigned char* into, size_t count, int64_t offset) override {
        const uint64_t inode = inodeOf(fd);
        if (inode == 0) return false;
        bool slow = false;
        {
            std::unique_lock lock(script_.mutex);
            // Bounded, so that a failure shows as one rather than a hang.
            script_.changed.wait_for(lock, std::chrono::seconds(10), [this] { return script_.started; });
            if (inode == script_.gated)
                script_.changed.wait_for(lock, std::chrono::seconds(10), [this] { return script_.released; });
            // The ends are read edgeBytes at a time; the files compared here
            // are read in other lengths.
            if (count != static_cast<size_t>(ContentReader::edgeBytes)) {
                script_.comparisonReads.push_back({this, inode});
                if (script_.onRead) script_.onRead(script_);
                slow = script_.slow && script_.slow(script_);
            }
        }
        if (slow) std::this_thread::sleep_for(std::chrono::milliseconds(2));
        return ContentReader::readAt(fd, into, count, offset);
    }

private:
    Script& script_;
};

// Groups for two workers: first `gated` and another file of its size with
// other ends, then each of `identical` (a pair of identical files of that
// size). Fills `candidates` and gives the groups' members.
std::vector<std::vector<size_t>> scriptedGroups(const TemporaryFolder& folder, const std::vector<int64_t>& identical,
                                                std::vector<DuplicateCandidate>& candidates) {
    std::vector<std::vector<size_t>> groups;
    auto add = [&](int64_t bytes, char mark) {
        const std::string path = folder / std::to_string(candidates.size());
        fx::sparseFile(path, bytes, {{0, mark}});
        DuplicateCandidate file = candidate(path);
        file.size = bytes;
        groups.back().push_back(candidates.size());
        candidates.push_back(file);
    };
    groups.emplace_back();
    add(size, 'x');
    add(size, 'y');
    for (size_t i = 0; i < identical.size(); ++i) {
        groups.emplace_back();
        add(identical[i], static_cast<char>('a' + i));
        add(identical[i], static_cast<char>('a' + i));
    }
    return groups;
}

}  // namespace

TEST(SizeGroupHasher, AComparisonUnderWayIsHandedToAWorkerThatRunsOutOfWork) {
    // One worker waits on the first group's ends while the other takes both
    // comparisons (the larger second, beside the first). Once it holds both,
    // the first worker goes on, ends its group and waits for work: one of
    // the comparisons is handed over to it, from where it stands. The worker
    // that holds both reads slowly until then.
    TemporaryFolder folder;
    std::vector<DuplicateCandidate> candidates;
    const auto groups = scriptedGroups(folder, {3 * (1 << 20) + 5, 5 * (1 << 20) + 5}, candidates);
    std::set<uint64_t> compared;
    for (size_t g = 1; g < groups.size(); ++g)
        for (size_t member : groups[g]) compared.insert(candidates[member].inode);
    Script script;
    script.gated = candidates[groups[0][0]].inode;
    auto sharedYet = [&](const Script& s) {
        return std::any_of(compared.begin(), compared.end(), [&](uint64_t inode) { return s.readersOf(inode).size() > 1; });
    };
    script.onRead = [&](Script& s) {
        // Released once one reader has compared files of both groups.
        const void* reader = s.comparisonReads.back().reader;
        std::set<size_t> groupsRead;
        for (const Script::Read& read : s.comparisonReads)
            for (size_t g = 1; g < groups.size(); ++g)
                for (size_t member : groups[g])
                    if (read.reader == reader && read.inode == candidates[member].inode) groupsRead.insert(g);
        if (groupsRead.size() == 2 && !s.released) {
            s.released = true;
            s.changed.notify_all();
        }
    };
    script.slow = [&](const Script& s) { return s.released && !sharedYet(s); };
    {
        SizeGroupHasher hasher(candidates, 2, [&script] { return std::make_unique<ScriptedReader>(script); });
        for (const auto& members : groups) hasher.begin(members);
        script.set(&Script::started);
        hasher.finish();
        EXPECT_GE(hasher.handedOver(), 1u);
        for (size_t i = 0; i < candidates.size(); ++i) {
            SCOPED_TRACE(i);
            const auto& content = hasher.content(i);
            ASSERT_EQ(content.has_value(), i >= 2);
            if (content) {
                EXPECT_EQ(content->digest, fx::sha256OfFile(candidates[i].path));
            }
        }
    }
    EXPECT_TRUE(script.released);
    EXPECT_TRUE(sharedYet(script)) << "no file was compared by both workers";
}

TEST(SizeGroupHasher, TheLargestComparisonIsNotSlowedByOthersWhileItIsMostOfTheWork) {
    // One worker waits on the first group's ends while the other takes the
    // large comparison; the small one is queued behind it. Hashed beside it,
    // the small one would make the large one end later while the first
    // worker, released after a few reads, waits for work: it is left to the
    // first worker, or to the same one once the large comparison is done.
    TemporaryFolder folder;
    std::vector<DuplicateCandidate> candidates;
    const auto groups = scriptedGroups(folder, {6 * (1 << 20) + 5, (1 << 20) + 5}, candidates);
    std::set<uint64_t> large, small;
    for (size_t member : groups[1]) large.insert(candidates[member].inode);
    for (size_t member : groups[2]) small.insert(candidates[member].inode);
    Script script;
    script.gated = candidates[groups[0][0]].inode;
    script.onRead = [&](Script& s) {
        const auto reads = std::count_if(s.comparisonReads.begin(), s.comparisonReads.end(),
                                         [&](const Script::Read& read) { return large.contains(read.inode); });
        if (reads >= 8 && !s.released) {
            s.released = true;
            s.changed.notify_all();
        }
    };
    {
        SizeGroupHasher hasher(candidates, 2, [&script] { return std::make_unique<ScriptedReader>(script); });
        for (const auto& members : groups) hasher.begin(members);
        script.set(&Script::started);
        hasher.finish();
        for (size_t i = 0; i < candidates.size(); ++i) {
            SCOPED_TRACE(i);
            const auto& content = hasher.content(i);
            ASSERT_EQ(content.has_value(), i >= 2);
            if (content) {
                EXPECT_EQ(content->digest, fx::sha256OfFile(candidates[i].path));
            }
        }
    }
    // The worker that compared the large pair read none of the small pair
    // before its last read of the large one.
    const auto& reads = script.comparisonReads;
    const auto firstLarge = std::find_if(reads.begin(), reads.end(), [&](const auto& read) { return large.contains(read.inode); });
    ASSERT_NE(firstLarge, reads.end());
    const void* worker = firstLarge->reader;
    const auto lastLarge = std::find_if(reads.rbegin(), reads.rend(), [&](const auto& read) { return large.contains(read.inode); });
    const auto interleaved = std::find_if(firstLarge, lastLarge.base(), [&](const auto& read) {
        return read.reader == worker && small.contains(read.inode);
    });
    EXPECT_EQ(interleaved, lastLarge.base()) << "a read of the small pair came between reads of the large one";
    EXPECT_TRUE(script.released);
    EXPECT_EQ(script.readersOf(*large.begin()).size(), 1u);
}
