#include "platform/MappedFile.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string>
#include <utility>

#include "platform/FileDescriptor.h"

namespace spanwell {

namespace {

bool beginsWith(int fd, std::string_view header) {
    std::string start(header.size(), '\0');
    size_t got = 0;
    while (got < start.size()) {
        ssize_t n = ::pread(fd, start.data() + got, start.size() - got, static_cast<off_t>(got));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        got += static_cast<size_t>(n);
    }
    return start == header;
}

// Where the system cannot tell holes, the whole file counts as data.
bool hasHole(int fd, off_t size) {
    off_t hole = ::lseek(fd, 0, SEEK_HOLE);
    return hole >= 0 && hole < size;
}

}  // namespace

std::optional<MappedFile> MappedFile::open(const std::string& path, size_t maxBytes, std::string_view header) {
    // O_NONBLOCK: opening a FIFO must not hang; it is refused below as not regular.
    UniqueFd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK));
    if (!fd) return std::nullopt;
    struct stat info {};
    if (fstat(fd.get(), &info) != 0) return std::nullopt;
    if (!S_ISREG(info.st_mode)) {
        errno = EINVAL;
        return std::nullopt;
    }
    if (static_cast<uint64_t>(info.st_size) > maxBytes) {
        errno = EFBIG;
        return std::nullopt;
    }
    if (!beginsWith(fd.get(), header) || hasHole(fd.get(), info.st_size)) {
        errno = EBADMSG;
        return std::nullopt;
    }
    auto size = static_cast<size_t>(info.st_size);
    auto device = static_cast<uint64_t>(info.st_dev);
    auto inode = static_cast<uint64_t>(info.st_ino);
    if (size == 0) return MappedFile(nullptr, 0, device, inode);
    void* data = mmap(nullptr, size, PROT_READ, MAP_PRIVATE, fd.get(), 0);
    if (data == MAP_FAILED) return std::nullopt;
    // Read ahead in the background; pages are mapped as they are first read,
    // so a reader that releases what it is done with never holds it all.
    madvise(data, size, MADV_WILLNEED);
    return MappedFile(static_cast<const uint8_t*>(data), size, device, inode);
}

void MappedFile::release(uint64_t begin, uint64_t end) const {
    static const uint64_t page = static_cast<uint64_t>(sysconf(_SC_PAGESIZE));
    end = std::min<uint64_t>(end, size_) / page * page;
    begin = (begin + page - 1) / page * page;
    if (begin < end) madvise(const_cast<uint8_t*>(data_) + begin, end - begin, MADV_DONTNEED);
}

MappedFile::MappedFile(MappedFile&& other) noexcept
    : data_(std::exchange(other.data_, nullptr)),
      size_(std::exchange(other.size_, 0)),
      device_(other.device_),
      inode_(other.inode_) {}

MappedFile& MappedFile::operator=(MappedFile&& other) noexcept {
    if (this != &other) {
        if (data_) munmap(const_cast<uint8_t*>(data_), size_);
        data_ = std::exchange(other.data_, nullptr);
        size_ = std::exchange(other.size_, 0);
        device_ = other.device_;
        inode_ = other.inode_;
    }
    return *this;
}

MappedFile::~MappedFile() {
    if (data_) munmap(const_cast<uint8_t*>(data_), size_);
}

}  // namespace spanwell
