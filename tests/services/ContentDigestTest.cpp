#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "services/ContentDigest.h"
#include "support/FileFixtures.h"
#include "support/TemporaryFolder.h"
#include "support/TableRowName.h"

using namespace spanwell;
namespace fx = spanwell::testing;
using spanwell::testing::TemporaryFolder;
using spanwell::testing::writeTestFile;

namespace {

constexpr int64_t size = 1'000'000;

void markedFile(const std::string& path, int64_t offset, char byte) { fx::sparseFile(path, size, {{offset, byte}}); }

// The file at `path` as a listing sees it, expected to be `expectedSize` long;
// a path that names nothing gives an identity no file has.
ListedFile listed(const std::string& path, int64_t expectedSize = size) {
    struct stat status {};
    if (::lstat(path.c_str(), &status) != 0) return {0, 0, expectedSize};
    return {static_cast<uint64_t>(status.st_dev), static_cast<uint64_t>(status.st_ino), expectedSize};
}

}  // namespace

TEST(ContentDigest, OnlyTheListedRegularFileIsRead) {
    TemporaryFolder folder;
    markedFile(folder / "file", 5, 'f');
    ASSERT_EQ(::symlink((folder / "file").c_str(), (folder / "link").c_str()), 0);
    // Opening a FIFO for reading would wait for a writer: a refusal that
    // returns shows it was never waited on.
    ASSERT_EQ(::mkfifo((folder / "fifo").c_str(), 0644), 0);
    ASSERT_EQ(::mkdir((folder / "folder").c_str(), 0755), 0);
    struct Case {
        const char* name;
        int64_t expectedSize;
    };
    const Case cases[] = {{"link", size}, {"fifo", 0}, {"folder", 0}, {"missing", size},
                          {"file", size - 1}, {"file", size + 1}};
    ContentReader reader;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.name) + " of " + std::to_string(c.expectedSize));
        EXPECT_FALSE(reader.edges(folder / c.name, listed(folder / c.name, c.expectedSize)));
        EXPECT_FALSE(reader.content(folder / c.name, listed(folder / c.name, c.expectedSize)));
    }
    auto content = reader.content(folder / "file", listed(folder / "file"));
    ASSERT_TRUE(content);
    EXPECT_EQ(content->digest, fx::sha256OfFile(folder / "file"));
    EXPECT_EQ(hexDigest(content->digest).size(), 64u);
}

TEST(ContentDigest, TheEndsTellFilesApartOnlyByTheirFirstAndLast64KiB) {
    TemporaryFolder folder;
    struct Case {
        int64_t offset;
        bool endsDiffer;
    };
    const int64_t edge = ContentReader::edgeBytes;
    const Case cases[] = {{0, true},         {edge - 1, true},        {edge, false}, {size / 2, false},
                          {size - edge - 1, false}, {size - edge, true}, {size - 1, true}};
    ContentReader reader;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.offset);
        markedFile(folder / "a", c.offset, 'a');
        markedFile(folder / "b", c.offset, 'b');
        auto a = reader.edges(folder / "a", listed(folder / "a"));
        auto b = reader.edges(folder / "b", listed(folder / "b"));
        ASSERT_TRUE(a && b);
        EXPECT_EQ(a->hash != b->hash, c.endsDiffer);
    }
}

TEST(ContentDigest, AFileChangedOrReplacedSinceItsEndsWereReadIsRefused) {
    TemporaryFolder folder;
    const std::string path = folder / "file";
    markedFile(path, 7, 'x');
    ContentReader reader;
    auto edges = reader.edges(path, listed(path));
    ASSERT_TRUE(edges);
    auto unchanged = reader.content(path, listed(path), edges->stamp);
    ASSERT_TRUE(unchanged);
    EXPECT_EQ(unchanged->stamp.inode, edges->stamp.inode);
    EXPECT_EQ(unchanged->digest, fx::sha256OfFile(path));

    // Touched: same bytes and length, a later modification time.
    const timespec later[2] = {{0, UTIME_OMIT}, {2'000'000'000, 5}};
    ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), later, 0), 0);
    EXPECT_FALSE(reader.content(path, listed(path), edges->stamp));
    auto touched = reader.content(path, listed(path));
    ASSERT_TRUE(touched);
    EXPECT_EQ(touched->stamp.modified(), Date::fromUnix(2'000'000'000.000000005));

    // Replaced by another file with the same length and time.
    markedFile(folder / "new", 7, 'x');
    ASSERT_EQ(::utimensat(AT_FDCWD, (folder / "new").c_str(), later, 0), 0);
    ASSERT_EQ(::rename((folder / "new").c_str(), path.c_str()), 0);
    EXPECT_FALSE(reader.content(path, listed(path), touched->stamp));
}

TEST(ContentDigest, APathThatNoLongerReachesTheListedFileIsNotRead) {
    TemporaryFolder folder;
    ASSERT_EQ(::mkdir((folder / "listed").c_str(), 0755), 0);
    ASSERT_EQ(::mkdir((folder / "elsewhere").c_str(), 0755), 0);
    markedFile(folder / "listed/file", 3, 'x');
    markedFile(folder / "elsewhere/file", 3, 'x');
    const ListedFile seen = listed(folder / "listed/file");
    ContentReader reader;
    ASSERT_TRUE(reader.edges(folder / "listed/file", seen));

    // The folder replaced by a link: the same path now opens an identical
    // file the listing never saw.
    ASSERT_EQ(::rename((folder / "listed").c_str(), (folder / "moved").c_str()), 0);
    ASSERT_EQ(::symlink((folder / "elsewhere").c_str(), (folder / "listed").c_str()), 0);
    EXPECT_FALSE(reader.edges(folder / "listed/file", seen));
    EXPECT_FALSE(reader.content(folder / "listed/file", seen));
    EXPECT_TRUE(reader.content(folder / "moved/file", seen));
}

namespace {

constexpr int64_t blocksSize = 3 * (1 << 20) + 12'345;  // several reads, the last a short one

using Marks = std::vector<std::pair<int64_t, char>>;

// Dated in the past, so that any write gives it another modification time.
void markedFileOf(const std::string& path, const Marks& marks) {
    fx::sparseFile(path, blocksSize, marks, 1'700'000'000.0);
}

// The files at `paths` as contents() takes them, listed as they are now.
std::vector<ContentReader::Compared> compared(const std::vector<std::string>& paths, const std::vector<bool>& alone) {
    std::vector<ContentReader::Compared> files;
    for (size_t i = 0; i < paths.size(); ++i)
        files.push_back({&paths[i], listed(paths[i], blocksSize), std::nullopt, alone[i]});
    return files;
}

// A reader that runs `change` once, before the first read at or past `atOffset`.
class ChangingReader : public ContentReader {
public:
    std::function<void()> change;
    int64_t atOffset = 0;

protected:
    bool readAt(int fd, unsigned char* into, size_t count, int64_t offset) override {
        if (change && offset >= atOffset) std::exchange(change, nullptr)();
        return ContentReader::readAt(fd, into, count, offset);
    }
};

}  // namespace

TEST(ContentDigest, FilesComparedSideBySideGetTheDigestOfTheirOwnBytesWhenAnotherHoldsThem) {
    struct File {
        Marks marks;
        bool wantedAlone;
        bool digested;  // gets its SHA-256, else nothing
    };
    struct Case {
        const char* name;
        std::vector<File> files;
    };
    const int64_t last = blocksSize - 1, secondRead = (1 << 20) + 3;
    std::vector<Case> cases = {
        {"all identical", {{{{5, 'x'}}, false, true}, {{{5, 'x'}}, false, true}, {{{5, 'x'}}, false, true}}},
        {"one differs in its last byte",
         {{{{last, 'a'}}, false, true}, {{{last, 'b'}}, false, false}, {{{last, 'a'}}, false, true}}},
        {"two pairs that part after the first read",
         {{{{secondRead, 'a'}}, false, true},
          {{{secondRead, 'b'}}, false, true},
          {{{secondRead, 'b'}}, false, true},
          {{{secondRead, 'a'}}, false, true}}},
        {"all differ", {{{{0, 'a'}}, false, false}, {{{0, 'b'}}, false, false}}},
        {"one alone, wanted", {{{{1, 'z'}}, true, true}}},
        {"one alone, not wanted", {{{{1, 'z'}}, false, false}}},
        {"wanted alone and unlike the others",
         {{{{last, 'a'}}, true, true}, {{{last, 'b'}}, false, true}, {{{last, 'b'}}, false, true}}},
    };
    // Many files share the buffer in shorter reads: six sets of three that
    // part at several places, and two unlike any.
    Case many{"many files", {}};
    for (int i = 0; i < 18; ++i)
        many.files.push_back({{{(1 << 20) - 1 + i % 3, 'm'}, {blocksSize / 2, static_cast<char>('a' + i % 6)}}, false, true});
    for (char unlike : {'y', 'z'}) many.files.push_back({{{blocksSize / 2, unlike}}, false, false});
    cases.push_back(many);

    ContentReader reader;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TemporaryFolder folder;
        std::vector<std::string> paths;
        std::vector<bool> alone;
        for (size_t i = 0; i < c.files.size(); ++i) {
            paths.push_back(folder / std::to_string(i));
            markedFileOf(paths.back(), c.files[i].marks);
            alone.push_back(c.files[i].wantedAlone);
        }
        auto contents = reader.contents(compared(paths, alone));
        ASSERT_EQ(contents.size(), paths.size());
        for (size_t i = 0; i < paths.size(); ++i) {
            SCOPED_TRACE(i);
            ASSERT_EQ(contents[i].has_value(), c.files[i].digested);
            if (!contents[i]) continue;
            EXPECT_EQ(contents[i]->digest, fx::sha256OfFile(paths[i]));
            EXPECT_EQ(contents[i]->stamp.inode, listed(paths[i], blocksSize).inode);
        }
    }
}

TEST(ContentDigest, AFileThatChangesOrGoesWhileComparedIsLeftOutAndTheOthersKeepTheirDigest) {
    struct Case {
        const char* name;
        std::function<void(const std::string& path)> change;
    };
    const Case cases[] = {
        {"touched", [](const std::string& path) {
             const timespec later[2] = {{0, UTIME_OMIT}, {2'000'000'000, 0}};
             ::utimensat(AT_FDCWD, path.c_str(), later, 0);
         }},
        {"rewritten where already read", [](const std::string& path) {
             int fd = ::open(path.c_str(), O_WRONLY | O_CLOEXEC);
             ::pwrite(fd, "w", 1, 0);
             ::close(fd);
         }},
        {"rewritten ahead", [](const std::string& path) {
             int fd = ::open(path.c_str(), O_WRONLY | O_CLOEXEC);
             ::pwrite(fd, "w", 1, blocksSize - 2);
             ::close(fd);
         }},
        {"truncated", [](const std::string& path) { ::truncate(path.c_str(), blocksSize / 2); }},
        {"grown", [](const std::string& path) { ::truncate(path.c_str(), blocksSize + 1); }},
        {"removed", [](const std::string& path) { ::unlink(path.c_str()); }},
        {"replaced by the same bytes", [](const std::string& path) {
             markedFileOf(path + ".new", {{9, 'c'}});
             ::rename((path + ".new").c_str(), path.c_str());
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::spanwell::testing::tableRowName(c, cases));
        // The first file is the one whose bytes are hashed while it matches.
        for (size_t changed : {0u, 2u}) {
            SCOPED_TRACE(std::string(c.name) + ", file " + std::to_string(changed));
            TemporaryFolder folder;
            std::vector<std::string> paths;
            for (int i = 0; i < 3; ++i) {
                paths.push_back(folder / std::to_string(i));
                markedFileOf(paths.back(), {{9, 'c'}});
            }
            const Sha256 expected = fx::sha256OfFile(paths[0]);
            ChangingReader reader;
            reader.atOffset = 1 << 20;
            reader.change = [&] { c.change(paths[changed]); };
            auto contents = reader.contents(compared(paths, {false, false, false}));
            EXPECT_FALSE(reader.change);  // it ran
            for (size_t i = 0; i < paths.size(); ++i) {
                SCOPED_TRACE(i);
                if (i == changed) {
                    EXPECT_FALSE(contents[i]);
                } else {
                    ASSERT_TRUE(contents[i]);
                    EXPECT_EQ(contents[i]->digest, expected);
                }
            }
        }
    }
}

TEST(ContentDigest, SetsComparedSeveralAtATimeEachGetTheirOwnFilesDigests) {
    // Sets of other lengths, so that those under way end at other blocks;
    // each file marked in its middle with its byte.
    struct Set {
        int64_t size;
        std::vector<char> marks;
        std::vector<bool> digested;
    };
    const Set sets[] = {
        {blocksSize, {'a', 'a', 'b'}, {true, true, false}},
        {(1 << 20) + 5, {'c', 'c'}, {true, true}},
        {blocksSize + 70'000, {'d', 'e'}, {false, false}},  // parts at its middle, unlike
        {100, {'f', 'f', 'f'}, {true, true, true}},
        {2 * blocksSize, {'g', 'h', 'g', 'h'}, {true, true, true, true}},  // two contents, each hashed
        {blocksSize, {'i'}, {true}},                                       // wanted alone
    };
    TemporaryFolder folder;
    std::vector<std::vector<std::string>> paths;
    for (size_t s = 0; s < std::size(sets); ++s) {
        paths.emplace_back();
        for (size_t i = 0; i < sets[s].marks.size(); ++i) {
            paths.back().push_back(folder / (std::to_string(s) + "-" + std::to_string(i)));
            fx::sparseFile(paths.back().back(), sets[s].size, {{sets[s].size / 2, sets[s].marks[i]}});
        }
    }
    std::vector<std::string> events;
    std::vector<std::vector<std::optional<ContentReader::Content>>> results(std::size(sets));
    size_t given = 0;
    // The largest set under way, as each ask for the next set gives it.
    std::vector<int64_t> largestHeld;
    ContentReader reader;
    reader.compareSets([&](int64_t largest) -> std::optional<ContentReader::ComparedSet> {
        if (given == std::size(sets)) return std::nullopt;
        const size_t s = given++;
        largestHeld.push_back(largest);
        events.push_back("next " + std::to_string(s));
        ContentReader::ComparedSet set;
        for (const std::string& path : paths[s])
            set.files.push_back({&path, listed(path, sets[s].size), std::nullopt, paths[s].size() == 1});
        set.done = [&events, &results, s](std::vector<std::optional<ContentReader::Content>> contents) {
            events.push_back("done " + std::to_string(s));
            results[s] = std::move(contents);
        };
        return set;
    });
    // Each set given once and done once, never more under way than are
    // hashed together, and several from the start: the second is given
    // before the first is done.
    size_t underWay = 0, most = 0;
    std::map<std::string, int> times;
    std::vector<size_t> held;
    for (const std::string& event : events) {
        ++times[event];
        underWay = event.starts_with("next") ? underWay + 1 : underWay - 1;
        most = std::max(most, underWay);
        const size_t s = std::stoul(event.substr(event.find(' ') + 1));
        if (event.starts_with("done")) {
            std::erase(held, s);
            continue;
        }
        // Given the bytes of the largest set then under way.
        int64_t largest = 0;
        for (size_t h : held) largest = std::max(largest, sets[h].size * static_cast<int64_t>(sets[h].marks.size()));
        ASSERT_LT(s, largestHeld.size());
        EXPECT_EQ(largestHeld[s], largest) << event;
        held.push_back(s);
    }
    EXPECT_EQ(events.size(), 2 * std::size(sets));
    for (const auto& [event, count] : times) EXPECT_EQ(count, 1) << event;
    EXPECT_EQ(most, Sha256Stream::maxTogether);
    ASSERT_GE(events.size(), 2u);
    EXPECT_EQ(events[1], "next 1");
    for (size_t s = 0; s < std::size(sets); ++s) {
        ASSERT_EQ(results[s].size(), paths[s].size());
        for (size_t i = 0; i < paths[s].size(); ++i) {
            SCOPED_TRACE(paths[s][i]);
            ASSERT_EQ(results[s][i].has_value(), sets[s].digested[i]);
            if (results[s][i]) {
                EXPECT_EQ(results[s][i]->digest, fx::sha256OfFile(paths[s][i]));
            }
        }
    }
}

namespace {

// A reader that notes the bytes it read of each file, by inode.
class CountingReader : public ContentReader {
public:
    std::map<uint64_t, int64_t> bytesRead;

protected:
    bool readAt(int fd, unsigned char* into, size_t count, int64_t offset) override {
        struct stat status {};
        if (::fstat(fd, &status) != 0) return false;
        bytesRead[static_cast<uint64_t>(status.st_ino)] += static_cast<int64_t>(count);
        return ContentReader::readAt(fd, into, count, offset);
    }
};

}  // namespace

TEST(ContentDigest, ASetHandedOverGoesOnInAnotherReaderFromWhereItStood) {
    // Two sets under way in one reader; the first it offers after a few
    // blocks is handed to a second reader, which reads the rest of it. Its
    // files part before or after the hand-over, or hold one content.
    constexpr int64_t handOverAfter = 5;  // blocks read by the first reader
    struct Case {
        const char* name;
        std::vector<int64_t> marks;  // the offset of each file's one mark ('m'), or -1 for none
        std::vector<bool> digested;
    };
    const int64_t early = 200'000, late = blocksSize - 9;  // read before the hand-over, and after it
    const Case cases[] = {
        {"alike", {-1, -1, -1}, {true, true, true}},
        {"one unlike before", {-1, early, -1}, {true, false, true}},
        {"one unlike after", {-1, -1, late}, {true, true, false}},
        {"two contents parted before", {early, -1, early, -1}, {true, true, true, true}},
        {"two contents parted after", {-1, late, -1, late}, {true, true, true, true}},
        {"all unlike after", {late, -1, late + 1}, {false, false, false}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TemporaryFolder folder;
        // The set handed over, and a smaller one that stays.
        std::vector<std::string> handed, stays{folder / "stays-0", folder / "stays-1"};
        for (size_t i = 0; i < c.marks.size(); ++i) {
            handed.push_back(folder / std::to_string(i));
            if (c.marks[i] < 0) fx::sparseFile(handed.back(), blocksSize, {});
            else fx::sparseFile(handed.back(), blocksSize, {{c.marks[i], 'm'}});
        }
        for (const std::string& path : stays) fx::sparseFile(path, blocksSize / 2, {});
        auto makeSet = [](const std::vector<std::string>& paths, int64_t bytes,
                          std::vector<std::optional<ContentReader::Content>>& out) {
            ContentReader::ComparedSet set;
            for (const std::string& path : paths) set.files.push_back({&path, listed(path, bytes), std::nullopt, false});
            set.done = [&out](std::vector<std::optional<ContentReader::Content>> contents) { out = std::move(contents); };
            return set;
        };
        std::vector<std::optional<ContentReader::Content>> handedContents, staysContents;
        std::vector<std::optional<ContentReader::ComparedSet>> queue;
        queue.emplace_back(makeSet(handed, blocksSize, handedContents));
        queue.emplace_back(makeSet(stays, blocksSize / 2, staysContents));
        std::optional<ContentReader::ComparedSet> passed;
        int64_t offers = 0;
        CountingReader first, second;
        first.compareSets(
            [&](int64_t) -> std::optional<ContentReader::ComparedSet> {
                if (queue.empty()) return std::nullopt;
                auto set = std::move(queue.front());
                queue.erase(queue.begin());
                return set;
            },
            [&](ContentReader::ComparedSet& set) {
                // The set with the most left: the larger one, until it is passed on.
                EXPECT_FALSE(passed);
                EXPECT_EQ(set.files.size(), handed.size());
                if (++offers <= handOverAfter) return false;
                passed = std::move(set);
                return true;
            });
        ASSERT_TRUE(passed);
        EXPECT_TRUE(handedContents.empty()) << "done by the reader that gave it away";
        second.compareSets([&](int64_t) { return std::exchange(passed, std::nullopt); });

        ASSERT_EQ(staysContents.size(), stays.size());
        for (const auto& content : staysContents) {
            ASSERT_TRUE(content);
            EXPECT_EQ(content->digest, fx::sha256OfFile(stays[0]));
        }
        ASSERT_EQ(handedContents.size(), handed.size());
        for (size_t i = 0; i < handed.size(); ++i) {
            SCOPED_TRACE(i);
            ASSERT_EQ(handedContents[i].has_value(), c.digested[i]);
            if (handedContents[i]) {
                EXPECT_EQ(handedContents[i]->digest, fx::sha256OfFile(handed[i]));
            }
            // Each reader read its part of a file digested, no byte twice;
            // of a file left, no more than the whole.
            const uint64_t inode = listed(handed[i], blocksSize).inode;
            const int64_t read = first.bytesRead[inode] + second.bytesRead[inode];
            if (c.digested[i]) {
                EXPECT_GT(first.bytesRead[inode], 0);
                EXPECT_GT(second.bytesRead[inode], 0);
                EXPECT_EQ(read, blocksSize);
            } else {
                EXPECT_LE(read, blocksSize);
            }
        }
    }
}
