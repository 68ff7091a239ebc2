#include "platform/AtomicFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "platform/FileDescriptor.h"

namespace spanwell {

namespace {

// A file name may hold at most 255 bytes; the temporary name adds a prefix
// and a suffix to the target's name, so a long one is cut.
constexpr size_t keptNameBytes = 200;

std::string folderOf(const std::string& path) {
    size_t slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

int syncFolder(const std::string& folder) {
    int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return errno;
    int error = fsync(fd) == 0 ? 0 : errno;
    close(fd);
    // Some file systems cannot sync a folder; the rename is then as durable as they allow.
    return error == EINVAL ? 0 : error;
}

}  // namespace

AtomicFileWriter::AtomicFileWriter(std::string path) : path_(std::move(path)) {}

AtomicFileWriter::~AtomicFileWriter() { discard(); }

bool AtomicFileWriter::fail(int error) {
    if (error_ == 0) error_ = error;
    discard();
    return false;
}

bool AtomicFileWriter::open() {
    if (fd_ >= 0 || error_ != 0) return fail(EINVAL);
    size_t slash = path_.rfind('/');
    std::string name = path_.substr(slash == std::string::npos ? 0 : slash + 1);
    if (name.empty() || name == "." || name == "..") return fail(EISDIR);
    std::string folder = slash == std::string::npos ? std::string() : path_.substr(0, slash + 1);
    std::string pattern = folder + "." + name.substr(0, keptNameBytes) + ".tmp-XXXXXX";
    int fd = mkostemp(pattern.data(), O_CLOEXEC);  // mode 0600, O_EXCL
    if (fd < 0) return fail(errno);
    fd_ = fd;
    temporaryPath_ = std::move(pattern);
    return true;
}

bool AtomicFileWriter::write(std::string_view bytes) {
    if (fd_ < 0) return fail(error_ ? error_ : EBADF);
    return writeAll(fd_, bytes) || fail(errno);
}

bool AtomicFileWriter::commit() {
    if (fd_ < 0) return fail(error_ ? error_ : EBADF);
    if (fsync(fd_) != 0) return fail(errno);
    int fd = fd_;
    fd_ = -1;
    if (close(fd) != 0) return fail(errno);
    if (rename(temporaryPath_.c_str(), path_.c_str()) != 0) return fail(errno);
    temporaryPath_.clear();
    if (int error = syncFolder(folderOf(path_))) {
        error_ = error;
        return false;
    }
    return true;
}

void AtomicFileWriter::discard() {
    if (fd_ >= 0) close(fd_);
    fd_ = -1;
    if (!temporaryPath_.empty()) unlink(temporaryPath_.c_str());
    temporaryPath_.clear();
}

bool writeFileAtomically(const std::string& path, std::string_view bytes) {
    AtomicFileWriter writer(path);
    return writer.open() && writer.write(bytes) && writer.commit();
}

bool renameWithoutReplacing(const std::string& from, const std::string& to) {
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return true;
    if (errno != EINVAL && errno != ENOSYS) return false;
    if (::link(from.c_str(), to.c_str()) != 0) return false;
    ::unlink(from.c_str());
    return true;
}

std::optional<std::string> readWholeFile(const std::string& path, size_t maxBytes, FinalLink link) {
    // O_NONBLOCK: opening a FIFO must not hang; it is refused below as not regular.
    int flags = O_RDONLY | O_CLOEXEC | O_NONBLOCK | (link == FinalLink::refuse ? O_NOFOLLOW : 0);
    int fd = ::open(path.c_str(), flags);
    if (fd < 0) return std::nullopt;
    int error = 0;
    std::string content;
    struct stat info {};
    if (fstat(fd, &info) != 0) {
        error = errno;
    } else if (!S_ISREG(info.st_mode)) {
        error = EINVAL;
    } else if (static_cast<unsigned long long>(info.st_size) > maxBytes) {
        error = EFBIG;
    } else {
        // Read what fstat announced, then keep reading through a small buffer
        // in case the file grew, up to one byte past the limit.
        content.resize(static_cast<size_t>(info.st_size));
        size_t used = 0;
        char extra[64 * 1024];
        for (;;) {
            bool intoContent = used < content.size();
            char* target = intoContent ? content.data() + used : extra;
            size_t room = intoContent ? content.size() - used : sizeof extra;
            ssize_t n = read(fd, target, room);
            if (n < 0 && errno == EINTR) continue;
            if (n < 0) error = errno;
            if (n <= 0) break;
            if (!intoContent) content.append(extra, static_cast<size_t>(n));
            used += static_cast<size_t>(n);
            if (used > maxBytes) break;
        }
        content.resize(used);
        if (error == 0 && used > maxBytes) error = EFBIG;
    }
    close(fd);
    if (error != 0) {
        errno = error;
        return std::nullopt;
    }
    return content;
}

}  // namespace spanwell
