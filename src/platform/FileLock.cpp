/*
 * Takes exclusive flock locks. lockExclusively makes the call again after an interrupt and reports
 * the errno of any other failure. holdLockFile opens or creates the lock file without following a
 * link, refuses anything but a regular file, then waits on lockExclusively.
 */
#include "platform/FileLock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>

#include <cerrno>

namespace spanwell {

int lockExclusively(int fd, bool wait) {
    for (;;) {
        if (flock(fd, LOCK_EX | (wait ? 0 : LOCK_NB)) == 0) return 0;
        // An interrupted wait is tried again, not reported. When not waiting and the lock is held
        // elsewhere, this returns EWOULDBLOCK.
        if (errno != EINTR) return errno;
    }
}

UniqueFd holdLockFile(const std::string& path) {
    // Opened for writing: flock over NFS takes a write lock, which needs it.
    UniqueFd fd(::open(path.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0600));
    if (!fd) return {};
    struct stat status {};
    if (fstat(fd.get(), &status) != 0) return {};
    // A folder, FIFO or device at the path is refused; the UniqueFd closes the descriptor on this
    // and every other early return.
    if (!S_ISREG(status.st_mode)) {
        errno = EINVAL;
        return {};
    }
    if (int error = lockExclusively(fd.get(), true)) {
        errno = error;
        return {};
    }
    return fd;
}

}  // namespace spanwell
