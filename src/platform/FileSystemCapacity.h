#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>

namespace spanwell {

struct FileSystemCapacity {
    int64_t total = 0;      // bytes of the whole file system
    int64_t available = 0;  // bytes an unprivileged user can still write

    friend bool operator==(const FileSystemCapacity&, const FileSystemCapacity&) = default;
};

// A network share whose server is gone, or a FUSE file system whose daemon
// hangs, can block statvfs for ever.
inline constexpr std::chrono::milliseconds fileSystemCapacityTimeLimit{5'000};

// The capacity of the file system holding `path`, from statvfs on a helper
// thread so the caller waits at most `timeLimit`; nothing when statvfs fails
// or has not answered by then (the helper is left to finish on its own).
std::optional<FileSystemCapacity> readFileSystemCapacity(
    const std::string& path, std::chrono::milliseconds timeLimit = fileSystemCapacityTimeLimit);

}  // namespace spanwell
