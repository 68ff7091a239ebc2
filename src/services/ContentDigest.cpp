#include "services/ContentDigest.h"

#include <fcntl.h>
#include <openssl/evp.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <new>

#include "platform/FileDescriptor.h"

namespace spanwell {

namespace {

// Large enough that the read calls cost little beside the hashing; aligned so
// the kernel copies whole pages.
constexpr size_t readBytes = 1 << 20;
constexpr size_t bufferAlignment = 4096;

UniqueFd openRegularFile(const std::string& path) {
    // O_NONBLOCK: a path that became a FIFO since it was listed must not
    // wait for a writer; the fstat below then refuses it.
    int fd;
    do {
        fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    } while (fd < 0 && errno == EINTR);
    return UniqueFd(fd);
}

std::optional<FileStamp> stampOf(int fd) {
    struct stat status;
    if (::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode)) return std::nullopt;
    FileStamp stamp;
    stamp.device = static_cast<uint64_t>(status.st_dev);
    stamp.inode = static_cast<uint64_t>(status.st_ino);
    stamp.links = static_cast<uint64_t>(status.st_nlink);
    stamp.size = static_cast<int64_t>(status.st_size);
    stamp.modifiedNanoseconds =
        static_cast<int64_t>(status.st_mtim.tv_sec) * 1'000'000'000 + static_cast<int64_t>(status.st_mtim.tv_nsec);
    return stamp;
}

// The stamp of the file now at `path` when it is the listed regular file;
// checked before a byte of it is read.
std::optional<FileStamp> openListed(const std::string& path, const ListedFile& listed, UniqueFd& fd) {
    fd = openRegularFile(path);
    if (!fd) return std::nullopt;
    std::optional<FileStamp> stamp = stampOf(fd.get());
    if (!stamp || stamp->device != listed.device || stamp->inode != listed.inode || stamp->size != listed.size)
        return std::nullopt;
    return stamp;
}

// Reads exactly `count` bytes at `offset`; false on an error or an early end.
bool readExactly(int fd, unsigned char* into, size_t count, off_t offset) {
    while (count > 0) {
        ssize_t got = ::pread(fd, into, count, offset);
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) return false;
        into += got;
        count -= static_cast<size_t>(got);
        offset += got;
    }
    return true;
}

class Sha256Context {
public:
    Sha256Context() : context_(EVP_MD_CTX_new()) {
        if (!context_ || EVP_DigestInit_ex(context_, EVP_sha256(), nullptr) != 1) throw std::bad_alloc();
    }
    ~Sha256Context() { EVP_MD_CTX_free(context_); }
    Sha256Context(const Sha256Context&) = delete;
    Sha256Context& operator=(const Sha256Context&) = delete;

    void update(const unsigned char* bytes, size_t count) { EVP_DigestUpdate(context_, bytes, count); }
    Sha256 final() {
        Sha256 digest{};
        unsigned int length = 0;
        EVP_DigestFinal_ex(context_, digest.data(), &length);
        return digest;
    }

private:
    EVP_MD_CTX* context_;
};

}  // namespace

Date FileStamp::modified() const {
    return Date::fromUnix(static_cast<double>(modifiedNanoseconds / 1'000'000'000) +
                          static_cast<double>(modifiedNanoseconds % 1'000'000'000) / 1e9);
}

std::string hexDigest(const Sha256& digest) {
    static constexpr char digits[] = "0123456789abcdef";
    std::string text;
    text.reserve(digest.size() * 2);
    for (unsigned char byte : digest) {
        text.push_back(digits[byte >> 4]);
        text.push_back(digits[byte & 0xf]);
    }
    return text;
}

void ContentReader::Buffer::operator()(unsigned char* p) const { std::free(p); }

ContentReader::ContentReader()
    : buffer_(static_cast<unsigned char*>(std::aligned_alloc(bufferAlignment, std::max<size_t>(readBytes, 2 * edgeBytes)))) {
    if (!buffer_) throw std::bad_alloc();
}

std::optional<ContentReader::Edges> ContentReader::edges(const std::string& path, const ListedFile& listed) {
    UniqueFd fd;
    std::optional<FileStamp> stamp = openListed(path, listed, fd);
    if (!stamp) return std::nullopt;
    const int64_t size = listed.size;

    const size_t each = static_cast<size_t>(std::min(size, edgeBytes));
    unsigned char* head = buffer_.get();
    unsigned char* tail = head + each;
    if (!readExactly(fd.get(), head, each, 0) || !readExactly(fd.get(), tail, each, size - static_cast<off_t>(each)))
        return std::nullopt;
    Sha256Context sha;
    sha.update(head, 2 * each);
    return Edges{*stamp, sha.final()};
}

std::optional<ContentReader::Content> ContentReader::content(const std::string& path, const ListedFile& listed,
                                                             const std::optional<FileStamp>& expected) {
    UniqueFd fd;
    std::optional<FileStamp> before = openListed(path, listed, fd);
    if (!before || (expected && !before->unchangedFrom(*expected))) return std::nullopt;
    const int64_t size = listed.size;
    ::posix_fadvise(fd.get(), 0, 0, POSIX_FADV_SEQUENTIAL);

    Sha256Context sha;
    int64_t total = 0;
    while (true) {
        ssize_t got = ::read(fd.get(), buffer_.get(), readBytes);
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) return std::nullopt;
        if (got == 0) break;
        total += got;
        // A file growing while it is read is left out; it is not followed to its new end.
        if (total > size) return std::nullopt;
        sha.update(buffer_.get(), static_cast<size_t>(got));
    }
    std::optional<FileStamp> after = stampOf(fd.get());
    if (total != size || !after || !after->unchangedFrom(*before)) return std::nullopt;
    return Content{*before, sha.final()};
}

}  // namespace spanwell
