#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "platform/FileDescriptor.h"
#include "platform/ThreadCrew.h"

namespace spanwell {

// A regular file's bytes in memory, read-only. A file already in the page
// cache whole is copied into memory of huge pages, on a few threads: one
// page fault for each 2 MiB, where reading a mapping of the file faults every
// few pages (in a virtual machine, each such fault can cost tens of times a
// copy of its page). Any other file is mapped, so that reading it from the
// disk overlaps the reading of its bytes. The files we read are replaced by
// rename, never rewritten in place, so the bytes stay as they were while they
// are read.
class MappedFile {
public:
    // Nothing when the file cannot be opened, is not a regular file, is a
    // symbolic link (never followed), is larger than `maxBytes`, does not
    // begin with `header`, or has holes. The header and the holes are checked
    // before anything is mapped: a file of ours is written in full, and a
    // hole would let a small file pass for a large one. errno then says why
    // (ENOENT, EACCES, ELOOP, EINVAL for a file that is not regular, EFBIG for
    // one too large, EBADMSG for a wrong header or a hole, ...).
    // A copy is shared between the calling thread and the threads of
    // `copyHelpers` when given (made ahead, so that the copy need not wait
    // for threads to be made), else threads made for it.
    static std::optional<MappedFile> open(const std::string& path, size_t maxBytes, std::string_view header = {},
                                          ThreadCrew* copyHelpers = nullptr);

    // The threads beside the calling one that a copy is shared with.
    static constexpr unsigned copyHelperThreads = 3;

    MappedFile(MappedFile&& other) noexcept;
    MappedFile& operator=(MappedFile&& other) noexcept;
    MappedFile(const MappedFile&) = delete;
    MappedFile& operator=(const MappedFile&) = delete;
    ~MappedFile();

    std::span<const uint8_t> bytes() const { return {data_, size_}; }

    // Drops the whole pages within [begin, end) from memory; reading them
    // again reads them from the file again. A copy drops whole huge pages,
    // those that end within the range, also their bytes before `begin`.
    void release(uint64_t begin, uint64_t end) const;

    // Whether the bytes are a copy in memory of huge pages, not a mapping of the file.
    bool copied() const { return fd_.get() >= 0; }

    // The file's device and inode, to tell whether its path still names it.
    uint64_t device() const { return device_; }
    uint64_t inode() const { return inode_; }

private:
    MappedFile(const uint8_t* data, size_t size, size_t mapped, uint64_t device, uint64_t inode, UniqueFd fd = {})
        : data_(data), size_(size), mapped_(mapped), device_(device), inode_(inode), fd_(std::move(fd)) {}
    void unmap();

    const uint8_t* data_ = nullptr;
    size_t size_ = 0;
    size_t mapped_ = 0;  // the bytes of memory at data_, at least size_
    uint64_t device_ = 0;
    uint64_t inode_ = 0;
    UniqueFd fd_;  // a copy's file, which released pages map again
};

}  // namespace spanwell
