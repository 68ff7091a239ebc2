/*
 * Builds files and folder chains on disk, removes trees of any depth, and runs setup that must not
 * outlive a test in forked children. The forked helpers share one pattern: runInChild forks, runs
 * the body and returns its exit status, and runUnprivileged layers dropToNobody on top of it.
 * inChild instead sends back a fixed-size message over a pipe. In such a child, privateMounts has
 * to come before bindMount or mountScratchFileSystem, so that those mounts vanish when the child
 * ends. removeTree opens the top folder and hands it to emptyFolder, which walks the tree with its
 * own stack of descriptors.
 */
#include "support/FileFixtures.h"

#include <dirent.h>
#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <openssl/evp.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <set>
#include <utility>
#include <vector>

#include "support/TemporaryFolder.h"

namespace spanwell::fixtures {

void allocatedFile(const std::string& path, int64_t bytes) {
    ASSERT_TRUE(makeAllocatedFile(path, bytes)) << path << ": " << std::strerror(errno);
}

// posix_fallocate returns its error number rather than setting errno, so it is copied into errno
// for callers that print strerror(errno). A size of zero or less leaves an empty file.
bool makeAllocatedFile(const std::string& path, int64_t bytes) {
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) return false;
    int failed = bytes > 0 ? ::posix_fallocate(fd, 0, bytes) : 0;
    ::close(fd);
    if (failed != 0) errno = failed;
    return failed == 0;
}

void sparseFile(const std::string& path, int64_t bytes, const std::vector<std::pair<int64_t, char>>& marks,
                std::optional<double> unixTime) {
    std::error_code error;
    std::filesystem::create_directories(std::filesystem::path(path).parent_path(), error);
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    ASSERT_GE(fd, 0) << path << ": " << std::strerror(errno);
    // ftruncate sets the logical size without writing data, so the file stays sparse; each mark is
    // then a one-byte pwrite at its offset.
    ASSERT_EQ(::ftruncate(fd, bytes), 0) << path;
    for (auto [offset, byte] : marks) ASSERT_EQ(::pwrite(fd, &byte, 1, offset), 1) << path;
    if (unixTime) {
        const auto seconds = static_cast<time_t>(*unixTime);
        // The first timespec is the access time, the second the modification time; for example,
        // 1.25 gives 1 second and 250000000 nanoseconds.
        const timespec times[2] = {{seconds, 0}, {seconds, static_cast<long>((*unixTime - seconds) * 1e9)}};
        ASSERT_EQ(::futimens(fd, times), 0) << path;
    }
    ::close(fd);
}

std::array<unsigned char, 32> sha256OfFile(const std::string& path) {
    std::array<unsigned char, 32> digest{};
    auto content = spanwell::testing::readTestFile(path);
    unsigned int length = 0;
    // A one-shot digest of the whole content read into memory; when the read fails, the zeroed
    // digest is returned untouched.
    if (content) EVP_Digest(content->data(), content->size(), digest.data(), &length, EVP_sha256(), nullptr);
    return digest;
}

void deepChain(const std::string& folder, const std::string& name, int depth,
               const std::function<void(int fd, int level)>& atEachLevel) {
    int parent = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ASSERT_GE(parent, 0) << folder;
    for (int level = 1; level <= depth; ++level) {
        // Each level is made and opened relative to the previous descriptor, which is then closed,
        // so only one descriptor is open at a time. The callback's descriptor is closed on the
        // next step, so the callback must not keep it.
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
    // The bottom entry is the caller's descriptor, with no name. Each entry above it is a child
    // being emptied, named as it appears in the entry below.
    std::vector<Level> stack{{top, ""}};
    std::set<std::pair<dev_t, ino_t>> stuck;  // folders that could not be removed
    while (!stack.empty()) {
        int fd = stack.back().fd;
        // The duplicate shares the offset, which an earlier listing moved.
        ::lseek(fd, 0, SEEK_SET);
        // fdopendir takes ownership of the duplicate, so closedir closes only that copy and the
        // stacked descriptor stays usable.
        DIR* listing = ::fdopendir(::dup(fd));
        bool descended = false;
        if (listing) {
            while (dirent* entry = ::readdir(listing)) {
                if (!std::strcmp(entry->d_name, ".") || !std::strcmp(entry->d_name, "..")) continue;
                struct stat status;
                // With AT_SYMLINK_NOFOLLOW, a link to a folder counts as a non-folder and is
                // unlinked, never followed.
                if (::fstatat(fd, entry->d_name, &status, AT_SYMLINK_NOFOLLOW) != 0) continue;
                if (!S_ISDIR(status.st_mode)) {
                    ::unlinkat(fd, entry->d_name, 0);
                    continue;
                }
                // A folder that already failed is skipped, or the listing would descend into it
                // again forever.
                if (stuck.count({status.st_dev, status.st_ino})) continue;
                ::fchmodat(fd, entry->d_name, 0700, 0);
                if (::unlinkat(fd, entry->d_name, AT_REMOVEDIR) == 0) continue;
                // A non-empty folder is pushed, and listing restarts in it. Its parent is listed
                // again from the start later, because entries were removed meanwhile.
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
        // Trace for a/b/c: c is empty and removed while listing b. b's listing ends, so b is
        // popped and removed from a. Relisting a finds nothing, so a is removed from the top, and
        // then the top is popped.
        Level done = stack.back();
        stack.pop_back();
        if (stack.empty()) return;  // the caller's descriptor stays open
        struct stat status;
        bool known = ::fstat(done.fd, &status) == 0;
        ::close(done.fd);
        // A removal failure marks the folder stuck, so that relisting its parent skips it.
        if (::unlinkat(stack.back().fd, done.name.c_str(), AT_REMOVEDIR) != 0 && known)
            stuck.insert({status.st_dev, status.st_ino});
    }
}

}  // namespace

void removeTree(const std::string& path) {
    ::chmod(path.c_str(), 0700);
    // O_NOFOLLOW makes the open fail on a link, so the rmdir fails too and unlink removes the link
    // itself.
    int fd = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd >= 0) {
        emptyFolder(fd);
        ::close(fd);
    }
    if (::rmdir(path.c_str()) != 0) ::unlink(path.c_str());
}

int runInChild(const std::function<int()>& body) {
    // Flushing every stdio buffer first keeps pending output from being written twice, once by
    // each process.
    std::fflush(nullptr);
    pid_t child = ::fork();
    if (child < 0) return -1;
    // _exit skips atexit handlers and stdio flushing in the child, so the parent's test state is
    // not torn down there.
    if (child == 0) ::_exit(body());
    int status = 0;
    while (::waitpid(child, &status, 0) < 0)
        if (errno != EINTR) return -1;
    // Only the low 8 bits of the body's result survive: 256 comes back as 0.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

int runUnprivileged(const std::function<int()>& body) {
    return runInChild([&] {
        std::string reason;
        // 125 tells the caller that the drop to nobody failed; the reason is discarded.
        return dropToNobody(reason) ? body() : 125;
    });
}

ChildResult inChild(const std::function<std::optional<int64_t>(std::string& reason)>& body) {
    int pipeFds[2];
    if (::pipe(pipeFds) != 0) return {false, 0, "pipe failed"};
    pid_t child = ::fork();
    if (child == 0) {
        ::close(pipeFds[0]);
        std::string reason;
        std::optional<int64_t> value = body(reason);
        // The layout is one flag byte, the 8-byte value, then 400 bytes of reason. The buffer is
        // zero-filled, so copying at most 399 bytes always leaves a terminator.
        char message[1 + sizeof(int64_t) + 400] = {};
        message[0] = value ? 1 : 0;
        int64_t v = value.value_or(0);
        std::memcpy(message + 1, &v, sizeof v);
        std::strncpy(message + 1 + sizeof v, reason.c_str(), 399);
        (void)!::write(pipeFds[1], message, sizeof message);
        ::_exit(0);
    }
    ::close(pipeFds[1]);
    ChildResult result{false, 0, "the child reported nothing"};
    char message[1 + sizeof(int64_t) + 400] = {};
    if (child > 0 && ::read(pipeFds[0], message, sizeof message) == static_cast<ssize_t>(sizeof message)) {
        result.supported = message[0] == 1;
        std::memcpy(&result.value, message + 1, sizeof result.value);
        result.reason = message + 1 + sizeof(int64_t);
    }
    ::close(pipeFds[0]);
    // Reaps the child so that it does not stay a zombie.
    if (child > 0) ::waitpid(child, nullptr, 0);
    return result;
}

bool privateMounts(std::string& reason) {
    // Marking every mount private recursively keeps mounts made later from propagating back to the
    // parent's namespace.
    if (::unshare(CLONE_NEWNS) != 0 || ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) {
        reason = std::string("no private mount namespace: ") + std::strerror(errno);
        return false;
    }
    return true;
}

bool bindMount(const std::string& source, const std::string& target, std::string& reason) {
    if (::mount(source.c_str(), target.c_str(), nullptr, MS_BIND, nullptr) == 0) return true;
    reason = "cannot bind-mount " + source + ": " + std::strerror(errno);
    return false;
}

bool mountScratchFileSystem(const std::string& target, std::string& reason) {
    // tmpfs ignores the source name; size=32m caps it at 32 MB.
    if (::mount("spanwell-test", target.c_str(), "tmpfs", 0, "size=32m") == 0) return true;
    reason = std::string("cannot mount a tmpfs: ") + std::strerror(errno);
    return false;
}

bool dropToNobody(std::string& reason) {
    if (::geteuid() != 0) return true;
    const gid_t nobody = 65534;
    // Groups and gid are changed before uid, because once the uid is nobody the process may no
    // longer change them.
    if (::setgroups(1, &nobody) != 0 || ::setgid(nobody) != 0 || ::setuid(nobody) != 0) {
        reason = std::string("cannot become nobody: ") + std::strerror(errno);
        return false;
    }
    return true;
}

}  // namespace spanwell::fixtures
