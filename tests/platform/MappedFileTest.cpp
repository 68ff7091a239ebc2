#include "platform/MappedFile.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "support/FileFixtures.h"
#include "support/TemporaryFolder.h"
#include "support/TableRowName.h"

using namespace spanwell;
namespace fx = spanwell::testing;
using spanwell::testing::TemporaryFolder;
using spanwell::testing::writeTestFile;

namespace {

constexpr std::string_view header = "bplist00";

std::string asText(std::span<const uint8_t> bytes) { return {reinterpret_cast<const char*>(bytes.data()), bytes.size()}; }

}  // namespace

TEST(MappedFile, MapsAFileThatBeginsWithItsHeader) {
    TemporaryFolder folder;
    const std::string content = std::string(header) + std::string(100'000, 'x') + "end";
    writeTestFile(folder / "good", content);
    auto file = MappedFile::open(folder / "good", 1 << 20, header);
    ASSERT_TRUE(file);
    EXPECT_EQ(asText(file->bytes()), content);
    struct stat info {};
    ASSERT_EQ(stat((folder / "good").c_str(), &info), 0);
    EXPECT_EQ(file->inode(), static_cast<uint64_t>(info.st_ino));
    EXPECT_EQ(file->device(), static_cast<uint64_t>(info.st_dev));
    // Released pages read the file again.
    file->release(0, content.size());
    file->release(4096, 3 * 4096 + 17);
    EXPECT_EQ(asText(file->bytes()), content);
}

TEST(MappedFile, RefusesWhatIsNotTheFileExpectedAndSaysWhy) {
    TemporaryFolder folder;
    const std::string good = std::string(header) + "body";
    struct Case {
        const char* what;
        std::function<void(const std::string&)> make;
        int error;
        size_t maxBytes = 4096;
    } cases[] = {
        {"missing", [](const std::string&) {}, ENOENT},
        {"a folder", [](const std::string& p) { ASSERT_EQ(mkdir(p.c_str(), 0700), 0); }, EINVAL},
        {"a symbolic link to a good file",
         [&](const std::string& p) {
             writeTestFile(p + ".target", good);
             ASSERT_EQ(symlink((p + ".target").c_str(), p.c_str()), 0);
         },
         ELOOP},
        {"larger than allowed", [](const std::string& p) { writeTestFile(p, std::string(header) + std::string(5000, 'x')); },
         EFBIG},
        {"empty", [](const std::string& p) { writeTestFile(p, ""); }, EBADMSG},
        {"shorter than the header", [](const std::string& p) { writeTestFile(p, "bplist"); }, EBADMSG},
        {"another header", [](const std::string& p) { writeTestFile(p, "bplist01body"); }, EBADMSG},
        {"a good start, then a hole",
         [](const std::string& p) {
             std::vector<std::pair<int64_t, char>> marks{{(1 << 20) - 1, 'x'}};
             for (size_t i = 0; i < header.size(); ++i) marks.emplace_back(i, header[i]);
             fx::sparseFile(p, 1 << 20, marks);
         },
         EBADMSG, 2 << 20},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::spanwell::testing::tableRowName(c, cases));
        const std::string path = folder / (std::string("case-") + std::to_string(&c - cases));
        c.make(path);
        errno = 0;
        EXPECT_FALSE(MappedFile::open(path, c.maxBytes, header)) << c.what;
        EXPECT_EQ(errno, c.error) << c.what << ": " << std::strerror(errno);
    }
}

TEST(MappedFile, ALargeFileOfZerosIsRefusedBeforeItIsMapped) {
    // Two gigabytes of zeros (a hole): mapping, let alone reading, would cost
    // seconds and memory; its first bytes tell at once that it is not ours.
    TemporaryFolder folder;
    fx::sparseFile(folder / "zeros", int64_t{2} << 30);
    errno = 0;
    EXPECT_FALSE(MappedFile::open(folder / "zeros", size_t{4} << 30, header));
    EXPECT_EQ(errno, EBADMSG);
}

namespace {

// Whether /proc/self/maps shows `path` mapped over `address`.
bool fileMappedAt(const void* address, const std::string& path) {
    std::ifstream maps("/proc/self/maps");
    const auto at = reinterpret_cast<uintptr_t>(address);
    for (std::string line; std::getline(maps, line);) {
        uintptr_t begin = 0, end = 0;
        if (std::sscanf(line.c_str(), "%lx-%lx", &begin, &end) != 2 || at < begin || at >= end) continue;
        return line.size() >= path.size() && line.compare(line.size() - path.size(), path.size(), path) == 0;
    }
    return false;
}

// A file of `bytes` bytes that begins with the header, each 4 KiB of it different.
std::string largeContent(size_t bytes) {
    std::string content(header);
    for (size_t block = 0; content.size() < bytes; ++block)
        content += std::string(std::min<size_t>(4096, bytes - content.size()), static_cast<char>('a' + block % 26));
    return content;
}

}  // namespace

// A file in the page cache whole is copied, on several threads; the copy's
// released huge pages are the file's again (mapped), and read the same bytes.
TEST(MappedFile, AFileInMemoryIsCopiedAndItsReleasedPagesMapTheFileAgain) {
    TemporaryFolder folder;
    const std::string path = folder / "cached";
    const std::string content = largeContent((size_t{9} << 20) + 12'345);  // five huge pages, the last in part
    writeTestFile(path, content);
    auto file = MappedFile::open(path, size_t{64} << 20, header);
    ASSERT_TRUE(file);
    ASSERT_TRUE(file->copied());
    EXPECT_TRUE(asText(file->bytes()) == content);
    const uint8_t* data = file->bytes().data();
    EXPECT_FALSE(fileMappedAt(data, path));

    // Whole huge pages go, those that end within the range: [3 MiB, 5 MiB)
    // releases the second one, [5 MiB, 7 MiB) the third.
    file->release(size_t{3} << 20, size_t{5} << 20);
    EXPECT_FALSE(fileMappedAt(data + (size_t{1} << 20), path));
    EXPECT_TRUE(fileMappedAt(data + (size_t{2} << 20), path));
    EXPECT_FALSE(fileMappedAt(data + (size_t{4} << 20), path));
    file->release(size_t{5} << 20, size_t{7} << 20);
    EXPECT_TRUE(fileMappedAt(data + (size_t{4} << 20), path));
    EXPECT_FALSE(fileMappedAt(data + (size_t{6} << 20), path));
    // Up to the end: the last huge page, past the file's last whole page, stays a copy.
    file->release(0, content.size());
    EXPECT_TRUE(fileMappedAt(data, path));
    EXPECT_TRUE(fileMappedAt(data + (size_t{6} << 20), path));
    EXPECT_FALSE(fileMappedAt(data + (size_t{8} << 20), path));
    EXPECT_TRUE(asText(file->bytes()) == content);

    // Moved, it still reads the file's bytes and releases into the file.
    MappedFile moved = std::move(*file);
    EXPECT_TRUE(moved.copied());
    EXPECT_TRUE(asText(moved.bytes()) == content);
}

// The copy is shared with the threads of a crew made ahead when one is
// given, which serve one open after another; a crew without threads leaves
// the copy to the calling thread.
TEST(MappedFile, ACopyIsSharedWithTheHelpersGiven) {
    TemporaryFolder folder;
    const std::string path = folder / "cached";
    const std::string content = largeContent((size_t{7} << 20) + 777);  // four huge pages, the last in part
    writeTestFile(path, content);
    for (unsigned helpers : {MappedFile::copyHelperThreads, 0u}) {
        ThreadCrew crew(helpers);
        for (int open = 0; open < 2; ++open) {
            auto file = MappedFile::open(path, size_t{64} << 20, header, &crew);
            ASSERT_TRUE(file) << helpers;
            EXPECT_TRUE(file->copied()) << helpers;
            EXPECT_TRUE(asText(file->bytes()) == content) << helpers << " helpers, open " << open;
        }
    }
}

// A file the page cache does not hold whole is mapped, so that the disk's
// reads overlap the reader's.
TEST(MappedFile, AFileNotInMemoryIsMapped) {
    TemporaryFolder folder;
    const std::string path = folder / "cold";
    const std::string content = largeContent(size_t{6} << 20);
    writeTestFile(path, content);
    {
        UniqueFd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
        ASSERT_TRUE(fd);
        ASSERT_EQ(fsync(fd.get()), 0);
        ASSERT_EQ(posix_fadvise(fd.get(), 0, 0, POSIX_FADV_DONTNEED), 0);
        void* probe = mmap(nullptr, content.size(), PROT_READ, MAP_PRIVATE, fd.get(), 0);
        ASSERT_NE(probe, MAP_FAILED);
        std::vector<unsigned char> resident((content.size() + 4095) / 4096);
        const bool known = mincore(probe, content.size(), resident.data()) == 0;
        munmap(probe, content.size());
        if (!known || std::all_of(resident.begin(), resident.end(), [](unsigned char r) { return r & 1; }))
            GTEST_SKIP() << "this file system keeps the file's pages in memory";
    }
    auto file = MappedFile::open(path, size_t{64} << 20, header);
    ASSERT_TRUE(file);
    EXPECT_FALSE(file->copied());
    EXPECT_TRUE(fileMappedAt(file->bytes().data(), path));
    EXPECT_TRUE(asText(file->bytes()) == content);
}
