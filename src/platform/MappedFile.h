#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace spanwell {

// A regular file mapped read-only into memory, for reading large files without
// copying them. The files we map are replaced by rename, never rewritten in
// place, so the mapped bytes stay as they were while they are read.
class MappedFile {
public:
    // Nothing when the file cannot be opened, is not a regular file, is a
    // symbolic link (never followed), is larger than `maxBytes`, does not
    // begin with `header`, or has holes. The header and the holes are checked
    // before anything is mapped: a file of ours is written in full, and a
    // hole would let a small file pass for a large one. errno then says why
    // (ENOENT, EACCES, ELOOP, EINVAL for a file that is not regular, EFBIG for
    // one too large, EBADMSG for a wrong header or a hole, ...).
    static std::optional<MappedFile> open(const std::string& path, size_t maxBytes, std::string_view header = {});

    MappedFile(MappedFile&& other) noexcept;
    MappedFile& operator=(MappedFile&& other) noexcept;
    MappedFile(const MappedFile&) = delete;
    MappedFile& operator=(const MappedFile&) = delete;
    ~MappedFile();

    std::span<const uint8_t> bytes() const { return {data_, size_}; }

    // Drops the whole pages within [begin, end) from memory; reading them
    // again reads them from the file again.
    void release(uint64_t begin, uint64_t end) const;

    // The file's device and inode, to tell whether its path still names it.
    uint64_t device() const { return device_; }
    uint64_t inode() const { return inode_; }

private:
    MappedFile(const uint8_t* data, size_t size, uint64_t device, uint64_t inode)
        : data_(data), size_(size), device_(device), inode_(inode) {}

    const uint8_t* data_ = nullptr;
    size_t size_ = 0;
    uint64_t device_ = 0;
    uint64_t inode_ = 0;
};

}  // namespace spanwell
