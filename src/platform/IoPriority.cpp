/*
 * Reads and sets the calling thread's I/O priority through raw ioprio system calls, which pack
 * class and level into one word. ScopedLowIoPriority saves the current word and sets the lowest
 * best-effort level. On destruction it restores the saved word, only when both of those steps
 * succeeded.
 */
#include "platform/IoPriority.h"

#include <sys/syscall.h>
#include <unistd.h>

namespace spanwell {

namespace {

// From linux/ioprio.h, which not every libc ships.
constexpr int whoProcess = 1;  // with id 0: the calling thread
constexpr int classShift = 13;
constexpr int classBestEffort = 2;
constexpr int lowestLevel = 7;

bool setThreadIoPriority(int priority) {
    return ::syscall(SYS_ioprio_set, whoProcess, 0, priority) == 0;
}

}  // namespace

int lowIoPriority() {
    // Best effort (2) shifted by 13, with level 7: 2 << 13 | 7 is 16391.
    return classBestEffort << classShift | lowestLevel;
}

std::optional<int> currentThreadIoPriority() {
    long priority = ::syscall(SYS_ioprio_get, whoProcess, 0);
    if (priority < 0) return std::nullopt;
    return static_cast<int>(priority);
}

ScopedLowIoPriority::ScopedLowIoPriority(bool lower) {
    if (!lower) return;
    std::optional<int> before = currentThreadIoPriority();
    if (before && setThreadIoPriority(lowIoPriority())) saved_ = before;
}

ScopedLowIoPriority::~ScopedLowIoPriority() {
    if (saved_) setThreadIoPriority(*saved_);
}

}  // namespace spanwell
