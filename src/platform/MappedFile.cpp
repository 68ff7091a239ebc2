#include "platform/MappedFile.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <new>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/FileDescriptor.h"
#include "platform/HugePageMemory.h"

namespace spanwell {

namespace {

bool beginsWith(int fd, std::string_view header) {
    std::string start(header.size(), '\0');
    return readAllAt(fd, start.data(), start.size(), 0) && start == header;
}

// Where the system cannot tell holes, the whole file counts as data.
bool hasHole(int fd, off_t size) {
    off_t hole = ::lseek(fd, 0, SEEK_HOLE);
    return hole >= 0 && hole < size;
}

// The threads that copy a file, each a run of whole huge pages.
constexpr unsigned copyThreads = MappedFile::copyHelperThreads + 1;

// Whether every page of `size` bytes mapped at `data` is in memory.
bool allInMemory(const void* data, size_t size) {
    static const size_t page = static_cast<size_t>(sysconf(_SC_PAGESIZE));
    std::vector<unsigned char> resident((size + page - 1) / page);
    if (mincore(const_cast<void*>(data), size, resident.data()) != 0) return false;
    return std::all_of(resident.begin(), resident.end(), [](unsigned char r) { return (r & 1) != 0; });
}

// Reads `size` bytes of the file into `to` on up to copyThreads threads:
// the calling one and those of `helpers`, or of a crew made now when none is
// given; errno when false.
bool readAll(int fd, uint8_t* to, size_t size, ThreadCrew* helpers) {
    const size_t run = std::max(hugePageBytes, (size / copyThreads + hugePageBytes - 1) / hugePageBytes * hugePageBytes);
    std::vector<int> errors((size + run - 1) / run, 0);
    std::optional<ThreadCrew> own;
    if (!helpers) helpers = &own.emplace(static_cast<unsigned>(errors.size() - 1));
    helpers->run(errors.size(), [&](size_t part) {
        const size_t begin = part * run, end = std::min(size, (part + 1) * run);
        // EIO: the file became shorter while it was read.
        if (!readAllAt(fd, to + begin, end - begin, begin)) errors[part] = errno ? errno : EIO;
    });
    for (int error : errors)
        if (error != 0) {
            errno = error;
            return false;
        }
    return true;
}

}  // namespace

std::optional<MappedFile> MappedFile::open(const std::string& path, size_t maxBytes, std::string_view header,
                                           ThreadCrew* copyHelpers) {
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
    if (size == 0) return MappedFile(nullptr, 0, 0, device, inode);
    void* data = mmap(nullptr, size, PROT_READ, MAP_PRIVATE, fd.get(), 0);
    if (data == MAP_FAILED) return std::nullopt;
    if (size >= hugePageBytes && allInMemory(data, size)) {
        const size_t mapped = (size + hugePageBytes - 1) / hugePageBytes * hugePageBytes;
        uint8_t* copy = nullptr;
        try {
            copy = static_cast<uint8_t*>(mapOnHugePageBoundary(mapped));
        } catch (const std::bad_alloc&) {
        }
        if (copy) {
            munmap(data, size);
            if (!readAll(fd.get(), copy, size, copyHelpers)) {
                const int error = errno;
                munmap(copy, mapped);
                errno = error;
                return std::nullopt;
            }
            mprotect(copy, mapped, PROT_READ);
            return MappedFile(copy, size, mapped, device, inode, std::move(fd));
        }
    }
    // Read ahead in the background; pages are mapped as they are first read,
    // so a reader that releases what it is done with never holds it all.
    madvise(data, size, MADV_WILLNEED);
    return MappedFile(static_cast<const uint8_t*>(data), size, size, device, inode);
}

void MappedFile::release(uint64_t begin, uint64_t end) const {
    static const uint64_t page = static_cast<uint64_t>(sysconf(_SC_PAGESIZE));
    if (!copied()) {
        end = std::min<uint64_t>(end, size_) / page * page;
        begin = (begin + page - 1) / page * page;
        if (begin < end) madvise(const_cast<uint8_t*>(data_) + begin, end - begin, MADV_DONTNEED);
        return;
    }
    // The copy's pages give way to a mapping of the same bytes of the file.
    // Whole huge pages (a part of one would split it), each once it ends
    // within a range: ranges given in turn then drop every page they cover.
    // The copy's last page may lie past the file's end, which a mapping
    // cannot read.
    end = std::min<uint64_t>(end, size_ / page * page) / hugePageBytes * hugePageBytes;
    begin = begin / hugePageBytes * hugePageBytes;
    if (begin >= end) return;
    uint8_t* at = const_cast<uint8_t*>(data_) + begin;
    if (mmap(at, end - begin, PROT_READ, MAP_PRIVATE | MAP_FIXED, fd_.get(), static_cast<off_t>(begin)) != MAP_FAILED)
        return;
    // A failed mapping may have dropped the copy's pages: they are read again.
    if (mmap(at, end - begin, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_FIXED, -1, 0) == MAP_FAILED ||
        !readAllAt(fd_.get(), at, end - begin, begin))
        std::abort();  // the bytes are gone and a reader would find others
    mprotect(at, end - begin, PROT_READ);
}

void MappedFile::unmap() {
    if (data_) munmap(const_cast<uint8_t*>(data_), mapped_);
    data_ = nullptr;
}

MappedFile::MappedFile(MappedFile&& other) noexcept
    : data_(std::exchange(other.data_, nullptr)),
      size_(std::exchange(other.size_, 0)),
      mapped_(std::exchange(other.mapped_, 0)),
      device_(other.device_),
      inode_(other.inode_),
      fd_(std::move(other.fd_)) {}

MappedFile& MappedFile::operator=(MappedFile&& other) noexcept {
    if (this != &other) {
        unmap();
        data_ = std::exchange(other.data_, nullptr);
        size_ = std::exchange(other.size_, 0);
        mapped_ = std::exchange(other.mapped_, 0);
        device_ = other.device_;
        inode_ = other.inode_;
        fd_ = std::move(other.fd_);
    }
    return *this;
}

MappedFile::~MappedFile() { unmap(); }

}  // namespace spanwell
