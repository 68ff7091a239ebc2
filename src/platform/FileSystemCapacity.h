#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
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

// The capacity of the file system holding a path, or nothing when it cannot
// be read; statvfs, or a stand-in for it. It may block for ever.
using CapacityQuery = std::function<std::optional<FileSystemCapacity>(const std::string& path)>;

// Asks a CapacityQuery on helper threads, so that a caller waits at most its
// time limit. A question that is not answered in time stays pending on its
// helper; until it is answered, whoever asks about the same path waits for
// that answer instead of asking again, so a file system that never answers
// holds one thread, not one more at every reading.
class CapacityQuestions {
public:
    explicit CapacityQuestions(CapacityQuery query);

    // Nothing when the query fails or has not answered within `timeLimit`.
    std::optional<FileSystemCapacity> ask(const std::string& path, std::chrono::milliseconds timeLimit);

private:
    struct Shared;
    // Shared with the helpers, which may outlive this object.
    std::shared_ptr<Shared> shared_;
};

// The capacity of the file system holding `path`, from statvfs through the
// process's one CapacityQuestions: nothing when statvfs fails or has not
// answered within `timeLimit`.
std::optional<FileSystemCapacity> readFileSystemCapacity(
    const std::string& path, std::chrono::milliseconds timeLimit = fileSystemCapacityTimeLimit);

}  // namespace spanwell
