#include "platform/FileSystemCapacity.h"

#include <sys/statvfs.h>

#include <condition_variable>
#include <limits>
#include <memory>
#include <mutex>
#include <system_error>
#include <thread>

namespace spanwell {

namespace {

int64_t bytesOf(unsigned long long blocks, unsigned long long blockSize) {
    unsigned long long bytes;
    if (__builtin_mul_overflow(blocks, blockSize, &bytes) ||
        bytes > static_cast<unsigned long long>(std::numeric_limits<int64_t>::max()))
        return std::numeric_limits<int64_t>::max();
    return static_cast<int64_t>(bytes);
}

std::optional<FileSystemCapacity> statCapacity(const std::string& path) {
    struct statvfs info {};
    if (::statvfs(path.c_str(), &info) != 0) return std::nullopt;
    unsigned long long blockSize = info.f_frsize ? info.f_frsize : info.f_bsize;
    return FileSystemCapacity{bytesOf(info.f_blocks, blockSize), bytesOf(info.f_bavail, blockSize)};
}

// Shared between the caller and the helper, which may outlive the call.
struct PendingCapacity {
    std::mutex mutex;
    std::condition_variable done;
    bool finished = false;
    std::optional<FileSystemCapacity> result;
};

}  // namespace

std::optional<FileSystemCapacity> readFileSystemCapacity(const std::string& path, std::chrono::milliseconds timeLimit) {
    auto pending = std::make_shared<PendingCapacity>();
    try {
        std::thread([pending, path] {
            auto result = statCapacity(path);
            std::lock_guard lock(pending->mutex);
            pending->result = result;
            pending->finished = true;
            pending->done.notify_all();
        }).detach();
    } catch (const std::system_error&) {
        return statCapacity(path);  // no thread to spare: ask directly
    }
    std::unique_lock lock(pending->mutex);
    if (!pending->done.wait_for(lock, timeLimit, [&] { return pending->finished; })) return std::nullopt;
    return pending->result;
}

}  // namespace spanwell
