#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace spanwell {

// The memory a process holds on its own account: anonymous resident pages
// plus what has been swapped out (RssAnon + VmSwap of /proc/PID/status).
// Shared file pages are left out, since the kernel can drop them at will.
class MemoryFootprint {
public:
    // Opens `statusPath` once; every read() is one pread of it.
    explicit MemoryFootprint(const std::string& statusPath = "/proc/self/status");
    ~MemoryFootprint();
    MemoryFootprint(const MemoryFootprint&) = delete;
    MemoryFootprint& operator=(const MemoryFootprint&) = delete;

    // Bytes, or 0 when the file cannot be read or names no RssAnon.
    int64_t read() const;

    // This process's footprint, through one descriptor kept open for the
    // life of the process (in a ThreadSanitizer build, the bytes its
    // allocator has handed out). Safe from any thread.
    static int64_t current();

private:
    int fd_ = -1;
};

// The footprint in bytes from the text of a status file; 0 without RssAnon.
int64_t parseMemoryFootprint(std::string_view statusText);

}  // namespace spanwell
