#include "platform/MappedFile.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <functional>
#include <string>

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
