#include <gtest/gtest.h>

#include <fcntl.h>
#include <openssl/evp.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <utility>
#include <vector>

#include "services/ContentDigest.h"
#include "support/FileFixtures.h"
#include "support/TemporaryFolder.h"

using namespace spanwell;
using spanwell::testing::TemporaryFolder;
using spanwell::testing::writeTestFile;

namespace {

constexpr int64_t size = 1'000'000;

void markedFile(const std::string& path, int64_t offset, char byte) { fixtures::sparseFile(path, size, {{offset, byte}}); }

// The file at `path` as a listing sees it, expected to be `expectedSize` long;
// a path that names nothing gives an identity no file has.
ListedFile listed(const std::string& path, int64_t expectedSize = size) {
    struct stat status {};
    if (::lstat(path.c_str(), &status) != 0) return {0, 0, expectedSize};
    return {static_cast<uint64_t>(status.st_dev), static_cast<uint64_t>(status.st_ino), expectedSize};
}

Sha256 sha256Of(const std::string& path) {
    auto content = spanwell::testing::readTestFile(path);
    Sha256 digest{};
    unsigned int length = 0;
    if (content) EVP_Digest(content->data(), content->size(), digest.data(), &length, EVP_sha256(), nullptr);
    return digest;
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
    EXPECT_EQ(content->digest, sha256Of(folder / "file"));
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
        EXPECT_EQ(a->digest != b->digest, c.endsDiffer);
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
    EXPECT_EQ(unchanged->digest, sha256Of(path));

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
