#pragma once

#include <optional>

namespace spanwell {

// Lowers the disk I/O priority of the calling thread for as long as it
// lives, and puts the old priority back when it ends: worker threads are
// reused, and the next job must not inherit a slow disk.
class ScopedLowIoPriority {
public:
    // Does nothing when `lower` is false.
    explicit ScopedLowIoPriority(bool lower);
    ~ScopedLowIoPriority();
    ScopedLowIoPriority(const ScopedLowIoPriority&) = delete;
    ScopedLowIoPriority& operator=(const ScopedLowIoPriority&) = delete;

private:
    std::optional<int> saved_;
};

// The calling thread's I/O priority word (class << 13 | level), or nothing
// when the kernel does not tell.
std::optional<int> currentThreadIoPriority();

// The word the scan uses: best effort, lowest level.
int lowIoPriority();

}  // namespace spanwell
