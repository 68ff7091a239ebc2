#pragma once

#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <utility>

namespace spanwell {

// Owns one open file descriptor and closes it exactly once.
class UniqueFd {
public:
    UniqueFd() = default;
    explicit UniqueFd(int fd) : fd_(fd) {}
    ~UniqueFd() { reset(); }
    UniqueFd(UniqueFd&& other) noexcept : fd_(other.release()) {}
    UniqueFd& operator=(UniqueFd&& other) noexcept {
        if (this != &other) reset(other.release());
        return *this;
    }
    UniqueFd(const UniqueFd&) = delete;
    UniqueFd& operator=(const UniqueFd&) = delete;

    int get() const { return fd_; }
    explicit operator bool() const { return fd_ >= 0; }
    int release() { return std::exchange(fd_, -1); }
    void reset(int fd = -1) {
        if (fd_ >= 0) ::close(fd_);
        fd_ = fd;
    }

private:
    int fd_ = -1;
};

// Hands all of `bytes` to `once(bytes, done)` (one system call writing from
// `bytes`, `done` bytes in), going on after short writes and interrupts.
template <class Once>
bool writeEvery(std::string_view bytes, Once once) {
    for (uint64_t done = 0; !bytes.empty();) {
        ssize_t written = once(bytes, done);
        if (written < 0 && errno == EINTR) continue;
        if (written == 0) errno = EIO;
        if (written <= 0) return false;
        bytes.remove_prefix(static_cast<size_t>(written));
        done += static_cast<uint64_t>(written);
    }
    return true;
}

// Writes all of `bytes` to `fd`. False with errno set (EIO when the system
// wrote nothing) on failure.
inline bool writeAll(int fd, std::string_view bytes) {
    return writeEvery(bytes, [fd](std::string_view rest, uint64_t) { return ::write(fd, rest.data(), rest.size()); });
}

// The same at `offset` of the file, leaving its position as it was.
inline bool writeAllAt(int fd, std::string_view bytes, uint64_t offset) {
    return writeEvery(bytes, [fd, offset](std::string_view rest, uint64_t done) {
        return ::pwrite(fd, rest.data(), rest.size(), static_cast<off_t>(offset + done));
    });
}

// Reads exactly `count` bytes at `offset` of `fd` into `into`, going on after
// short reads and interrupts. False with errno set (EIO when the file ends
// first) on failure.
inline bool readAllAt(int fd, void* into, size_t count, uint64_t offset) {
    auto* at = static_cast<unsigned char*>(into);
    while (count > 0) {
        const ssize_t got = ::pread(fd, at, count, static_cast<off_t>(offset));
        if (got < 0 && errno == EINTR) continue;
        if (got == 0) errno = EIO;
        if (got <= 0) return false;
        at += got;
        count -= static_cast<size_t>(got);
        offset += static_cast<uint64_t>(got);
    }
    return true;
}

}  // namespace spanwell
