#pragma once

#include <string>

#include "platform/FileDescriptor.h"

namespace spanwell {

// Takes an exclusive flock on the open file `fd`, waiting for it when `wait`
// is set. 0, or the errno of the failure (EWOULDBLOCK: held elsewhere). The
// lock belongs to the open file: another open() of the same file, in this
// process or another, does not share it.
int lockExclusively(int fd, bool wait);

// Opens the lock file at `path` (creating it with mode 0600 when missing) and
// waits for an exclusive flock on it; the lock lasts as long as the returned
// descriptor. Processes that change a file together take its lock file first.
// Empty, with errno set, when the lock cannot be had; a symbolic link or
// anything but a regular file at `path` is refused.
UniqueFd holdLockFile(const std::string& path);

}  // namespace spanwell
