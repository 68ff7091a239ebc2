#include "support/FileFixtures.h"

#include <dirent.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <openssl/evp.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <set>
#include <utility>
#include <vector>

#include "support/TemporaryFolder.h"

namespace spanwell::testing {

void makeFolder(const std::string& path) {
    std::error_code error;
    std::filesystem::create_directories(path, error);
    ASSERT_FALSE(error) << path << ": " << error.message();
}

void writeFixtureFile(const std::string& path, const std::string& content) {
    makeFolder(std::filesystem::path(path).parent_path().string());
    writeTestFile(path, content);
}

bool existsNoFollow(const std::string& path) {
    struct stat status;
    return ::lstat(path.c_str(), &status) == 0;
}

int64_t allocatedBytesOf(const std::string& path) {
    struct stat status{};
    if (::lstat(path.c_str(), &status) != 0) {
        ADD_FAILURE() << "nothing at " << path;
        return 0;
    }
    return 512 * static_cast<int64_t>(status.st_blocks);
}

void allocatedFile(const std::string& path, int64_t bytes) {
    ASSERT_TRUE(makeAllocatedFile(path, bytes)) << path << ": " << std::strerror(errno);
}

bool makeAllocatedFile(const std::string& path, int64_t bytes) {
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) return false;
    int failed = bytes > 0 ? ::posix_fallocate(fd, 0, bytes) : 0;
    ::close(fd);
    if (failed != 0) errno = failed;
    return failed == 0;
}

int64_t sizedFile(const std::string& path, int64_t bytes) {
    makeFolder(std::filesystem::path(path).parent_path().string());
    allocatedFile(path, bytes);
    return allocatedBytesOf(path);
}

void sparseFile(const std::string& path, int64_t bytes, const std::vector<std::pair<int64_t, char>>& marks,
                std::optional<double> unixTime) {
    std::error_code error;
    std::filesystem::create_directories(std::filesystem::path(path).parent_path(), error);
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    ASSERT_GE(fd, 0) << path << ": " << std::strerror(errno);
    ASSERT_EQ(::ftruncate(fd, bytes), 0) << path;
    for (auto [offset, byte] : marks) ASSERT_EQ(::pwrite(fd, &byte, 1, offset), 1) << path;
    if (unixTime) {
        const auto seconds = static_cast<time_t>(*unixTime);
        const timespec times[2] = {{seconds, 0}, {seconds, static_cast<long>((*unixTime - seconds) * 1e9)}};
        ASSERT_EQ(::futimens(fd, times), 0) << path;
    }
    ::close(fd);
}

std::array<unsigned char, 32> sha256OfFile(const std::string& path) {
    std::array<unsigned char, 32> digest{};
    auto content = readTestFile(path);
    unsigned int length = 0;
    if (content) EVP_Digest(content->data(), content->size(), digest.data(), &length, EVP_sha256(), nullptr);
    return digest;
}

void deepChain(const std::string& folder, const std::string& name, int depth,
               const std::function<void(int fd, int level)>& atEachLevel) {
    int parent = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ASSERT_GE(parent, 0) << folder;
    for (int level = 1; level <= depth; ++level) {
        ASSERT_EQ(::mkdirat(parent, name.c_str(), 0755), 0) << "level " << level << ": " << std::strerror(errno);
        int child = ::openat(parent, name.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        ::close(parent);
        ASSERT_GE(child, 0) << "level " << level;
        parent = child;
        if (atEachLevel) atEachLevel(parent, level);
    }
    ::close(parent);
}

namespace {

// Empties the open folder `top` with an explicit stack of descriptors, so
// that neither the path length nor the thread's stack limits the depth.
void emptyFolder(int top) {
    struct Level {
        int fd;
        std::string name;  // in the folder below it on the stack
    };
    std::vector<Level> stack{{top, ""}};
    std::set<std::pair<dev_t, ino_t>> stuck;  // folders that could not be removed
    while (!stack.empty()) {
        int fd = stack.back().fd;
        // The duplicate shares the offset, which an earlier listing moved.
        ::lseek(fd, 0, SEEK_SET);
        DIR* listing = ::fdopendir(::dup(fd));
        bool descended = false;
        if (listing) {
            while (dirent* entry = ::readdir(listing)) {
                if (!std::strcmp(entry->d_name, ".") || !std::strcmp(entry->d_name, "..")) continue;
                struct stat status;
                if (::fstatat(fd, entry->d_name, &status, AT_SYMLINK_NOFOLLOW) != 0) continue;
                if (!S_ISDIR(status.st_mode)) {
                    ::unlinkat(fd, entry->d_name, 0);
                    continue;
                }
                if (stuck.count({status.st_dev, status.st_ino})) continue;
                ::fchmodat(fd, entry->d_name, 0700, 0);
                if (::unlinkat(fd, entry->d_name, AT_REMOVEDIR) == 0) continue;
                int child = ::openat(fd, entry->d_name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
                if (child < 0) {
                    stuck.insert({status.st_dev, status.st_ino});
                    continue;
                }
                stack.push_back({child, entry->d_name});
                descended = true;
                break;
            }
            ::closedir(listing);
        }
        if (descended) continue;
        Level done = stack.back();
        stack.pop_back();
        if (stack.empty()) return;  // the caller's descriptor stays open
        struct stat status;
        bool known = ::fstat(done.fd, &status) == 0;
        ::close(done.fd);
        if (::unlinkat(stack.back().fd, done.name.c_str(), AT_REMOVEDIR) != 0 && known)
            stuck.insert({status.st_dev, status.st_ino});
    }
}

}  // namespace

void removeTree(const std::string& path) {
    ::chmod(path.c_str(), 0700);
    int fd = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd >= 0) {
        emptyFolder(fd);
        ::close(fd);
    }
    if (::rmdir(path.c_str()) != 0) ::unlink(path.c_str());
}

}  // namespace spanwell::testing
