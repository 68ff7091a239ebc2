#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>

namespace spanwell {

// A regular file mapped read-only into memory, for reading large files without
// copying them. The files we map are replaced by rename, never rewritten in
// place, so the mapped bytes stay as they were while they are read.
class MappedFile {
public:
    // Nothing when the file cannot be opened, is not a regular file, is a
    // symbolic link (never followed) or is larger than `maxBytes`.
    static std::optional<MappedFile> open(const std::string& path, size_t maxBytes);

    MappedFile(MappedFile&& other) noexcept;
    MappedFile& operator=(MappedFile&& other) noexcept;
    MappedFile(const MappedFile&) = delete;
    MappedFile& operator=(const MappedFile&) = delete;
    ~MappedFile();

    std::span<const uint8_t> bytes() const { return {data_, size_}; }

private:
    MappedFile(const uint8_t* data, size_t size) : data_(data), size_(size) {}

    const uint8_t* data_ = nullptr;
    size_t size_ = 0;
};

}  // namespace spanwell
