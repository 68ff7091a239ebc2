#include "platform/AtomicFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <mutex>
#include <new>
#include <thread>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string_view>
#include <system_error>
#include <utility>
#include <vector>

#include "platform/FileDescriptor.h"
#include "platform/FileLock.h"
#include "platform/FolderNames.h"

namespace spanwell {

namespace {

// A file name may hold at most 255 bytes; the temporary name adds a prefix
// and a suffix to the target's name, so a long one is cut.
constexpr size_t keptNameBytes = 200;
// mkostemp puts six letters and digits in place of the X's.
constexpr char uniqueMark[] = "XXXXXX";
constexpr size_t uniqueBytes = sizeof uniqueMark - 1;
// A new temporary file is made again when a cleaner removed it before it was
// locked; more than a few times in a row means something else is wrong.
constexpr int maxCreateAttempts = 8;
// How many written bytes make the writer ask the disk to start writing them:
// the first megabyte at once, so that the disk starts while the rest is still
// being made, then every few megabytes (each sync costs the disk a flush).
constexpr uint64_t firstWriteBackStep = uint64_t{1} << 20;
constexpr uint64_t writeBackStep = uint64_t{4} << 20;

// Whether the bytes from `before` to `after` reach the next point at which the
// disk is asked to write.
bool crossesWriteBackStep(uint64_t before, uint64_t after) {
    return after / writeBackStep != before / writeBackStep ||
           (before < firstWriteBackStep && after >= firstWriteBackStep);
}

bool isAsciiLetterOrDigit(char c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

// A name that a writer of the same target gives its temporary file: the
// prefix and six letters and digits.
bool isTemporaryName(std::string_view entry, std::string_view prefix) {
    return entry.size() == prefix.size() + uniqueBytes && entry.starts_with(prefix) &&
           std::all_of(entry.begin() + static_cast<std::ptrdiff_t>(prefix.size()), entry.end(),
                       isAsciiLetterOrDigit);
}

// Removes the entry `name` of the folder when it is a temporary file of this
// user that no writer holds: its writer was killed before it could commit or
// clean up. The lock taken here keeps a writer that opens the file at this
// moment from using it (it finds the file unlinked and makes another).
void removeWhenStale(int folder, const std::string& name) {
    UniqueFd fd(::openat(folder, name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    struct stat opened {};
    if (!fd || fstat(fd.get(), &opened) != 0 || !S_ISREG(opened.st_mode) || opened.st_uid != geteuid()) return;
    if (lockExclusively(fd.get(), false) != 0) return;  // a live writer, or locks are not to be had
    // The name must still lead to the file that was found unlocked.
    struct stat named {};
    if (fstatat(folder, name.c_str(), &named, AT_SYMLINK_NOFOLLOW) != 0 || named.st_dev != opened.st_dev ||
        named.st_ino != opened.st_ino)
        return;
    unlinkat(folder, name.c_str(), 0);
}

void removeStaleTemporaries(const std::string& folder, std::string_view prefix, std::string_view own) {
    UniqueFd fd(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!fd) return;
    std::vector<std::string> names;
    readEntryNames(fd.get(), names);
    for (const std::string& name : names)
        if (name != own && isTemporaryName(name, prefix)) removeWhenStale(fd.get(), name);
}

std::string folderOf(const std::string& path) {
    size_t slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

// A replaced file at least this large is let go on another thread.
constexpr off_t releasedApartMin = off_t{1} << 20;

// The descriptors handed to closeInBackground and not closed yet. Never
// destroyed: a closing thread may still run while the process exits.
struct BackgroundCloses {
    std::mutex mutex;
    std::condition_variable idle;
    size_t open = 0;
    std::atomic<uint64_t> handed{0};
};

std::atomic<uint64_t> earlySyncsRun{0};

BackgroundCloses& backgroundCloses() {
    static auto* closes = new BackgroundCloses;
    return *closes;
}

// The file now at `path` when it is a regular file large enough to be let
// go apart: held open (O_PATH reads nothing), so that replacing its name
// does not free it.
UniqueFd holdLargeFile(const std::string& path) {
    UniqueFd fd(::open(path.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC));
    struct stat info {};
    if (!fd || fstat(fd.get(), &info) != 0 || !S_ISREG(info.st_mode) || info.st_size < releasedApartMin) return {};
    return fd;
}

int syncFolder(const std::string& folder) {
    int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return errno;
    int error = fsync(fd) == 0 ? 0 : errno;
    close(fd);
    // Some file systems cannot sync a folder; the rename is then as durable as they allow.
    return error == EINVAL ? 0 : error;
}

}  // namespace

// The thread behind syncSoFar: syncs the file's data each time it is asked,
// one sync at a time; the requests made during one are served by the next.
// A written file is synced in steps while the rest is written: the disk's
// cache is emptied as it fills, and the sync in commit() flushes only what
// came last.
class AtomicFileWriter::EarlySync {
public:
    explicit EarlySync(int fd) : fd_(fd), thread_([this] { run(); }) {}
    EarlySync(const EarlySync&) = delete;
    EarlySync& operator=(const EarlySync&) = delete;

    // Waits for a sync under way.
    ~EarlySync() { finish(); }

    // Ends the thread, once a sync under way is done, and returns the errno
    // of the first sync that failed, 0 when none. The sync in commit() cannot
    // be trusted to report it again: a failed writeback is reported once to
    // each open file, and this thread's sync may have taken that report.
    int finish() {
        if (!thread_.joinable()) return error_;
        {
            std::lock_guard lock(mutex_);
            stopping_ = true;
        }
        wake_.notify_one();
        thread_.join();
        return error_;
    }

    void request() {
        {
            std::lock_guard lock(mutex_);
            wanted_ = true;
        }
        wake_.notify_one();
    }

private:
    void run() {
        std::unique_lock lock(mutex_);
        for (;;) {
            wake_.wait(lock, [&] { return stopping_ || wanted_; });
            if (!wanted_) return;  // a sync asked for is still made
            wanted_ = false;
            lock.unlock();
            const int error = fdatasync(fd_) == 0 ? 0 : errno;
            earlySyncsRun.fetch_add(1, std::memory_order_relaxed);
            lock.lock();
            if (error_ == 0) error_ = error;
        }
    }

    const int fd_;
    std::mutex mutex_;
    std::condition_variable wake_;
    bool wanted_ = false;
    bool stopping_ = false;
    int error_ = 0;
    std::thread thread_;  // last: it starts once the rest is made
};

AtomicFileWriter::AtomicFileWriter(std::string path) : path_(std::move(path)) {}

bool AtomicFileWriter::makeEarlySync() {
    if (earlySync_) return true;
    try {
        earlySync_ = std::make_unique<EarlySync>(fd_);
    } catch (const std::system_error&) {
        return false;
    } catch (const std::bad_alloc&) {
        return false;
    }
    return true;
}

void AtomicFileWriter::startBackgroundSync() {
    if (fd_ < 0) return;
    std::lock_guard lock(earlySyncStart_);
    makeEarlySync();
}

void AtomicFileWriter::syncSoFar() {
    std::lock_guard lock(earlySyncStart_);
    if (makeEarlySync()) earlySync_->request();
}

int AtomicFileWriter::endEarlySync() {
    std::lock_guard lock(earlySyncStart_);
    if (!earlySync_) return 0;
    const int error = earlySync_->finish();
    earlySync_.reset();
    return error;
}

AtomicFileWriter::~AtomicFileWriter() { discard(); }

bool AtomicFileWriter::fail(int error) {
    if (error_ == 0) error_ = error;
    discard();
    return false;
}

bool AtomicFileWriter::open() {
    if (fd_ >= 0 || error_ != 0) return fail(EINVAL);
    size_t slash = path_.rfind('/');
    std::string name = path_.substr(slash == std::string::npos ? 0 : slash + 1);
    if (name.empty() || name == "." || name == "..") return fail(EISDIR);
    std::string folder = slash == std::string::npos ? std::string() : path_.substr(0, slash + 1);
    std::string prefix(1, '.');
    prefix.append(name, 0, keptNameBytes).append(".tmp-");
    for (int attempt = 0; attempt < maxCreateAttempts; ++attempt) {
        std::string pattern = folder + prefix + uniqueMark;
        UniqueFd fd(mkostemp(pattern.data(), O_CLOEXEC));  // mode 0600, O_EXCL
        if (!fd) return fail(errno);
        // Without a lock of its own (a file system without locks) the save
        // goes on, but takes no other file for stale.
        bool locked = lockExclusively(fd.get(), true) == 0;
        struct stat info {};
        if (fstat(fd.get(), &info) != 0) {
            int error = errno;
            unlink(pattern.c_str());
            return fail(error);
        }
        if (info.st_nlink == 0) continue;  // taken for stale before it was locked
        fd_ = fd.release();
        written_ = startedBack_ = 0;
        writtenAt_ = 0;
        writeAtError_ = 0;
        temporaryPath_ = std::move(pattern);
        if (locked) removeStaleTemporaries(folderOf(path_), prefix, temporaryPath_.substr(folder.size()));
        return true;
    }
    return fail(EAGAIN);
}

bool AtomicFileWriter::write(std::string_view bytes) {
    if (fd_ < 0) return fail(error_ ? error_ : EBADF);
    if (!writeAll(fd_, bytes)) return fail(errno);
    const uint64_t before = std::exchange(written_, written_ + bytes.size());
    if (crossesWriteBackStep(before, written_)) {
        // Only a start: commit() still syncs, and reports any failure.
        sync_file_range(fd_, static_cast<off_t>(startedBack_), static_cast<off_t>(written_ - startedBack_),
                        SYNC_FILE_RANGE_WRITE);
        startedBack_ = written_;
        syncSoFar();
    }
    return true;
}

bool AtomicFileWriter::writeAt(uint64_t offset, std::string_view bytes) {
    if (fd_ < 0) return false;
    if (!writeAllAt(fd_, bytes, offset)) {
        int expected = 0;
        writeAtError_.compare_exchange_strong(expected, errno ? errno : EIO);
        return false;
    }
    // The thread whose bytes cross a step asks for all written so far.
    const uint64_t before = writtenAt_.fetch_add(bytes.size(), std::memory_order_relaxed);
    if (crossesWriteBackStep(before, before + bytes.size())) {
        sync_file_range(fd_, 0, 0, SYNC_FILE_RANGE_WRITE);
        syncSoFar();
    }
    return true;
}

bool AtomicFileWriter::commit() {
    if (fd_ < 0) return fail(error_ ? error_ : EBADF);
    if (int error = writeAtError_.load()) return fail(error);
    if (int error = endEarlySync()) return fail(error);
    if (fsync(fd_) != 0) return fail(errno);
    // The file it replaces frees its pages when its last reference goes,
    // which for a large file takes a while: that reference is held here, so
    // that the rename does not wait for it, and let go on another thread.
    UniqueFd replaced = holdLargeFile(path_);
    // The file stays open, and so locked, until it has its final name: a
    // cleaner must never find it unlocked under its temporary name.
    if (rename(temporaryPath_.c_str(), path_.c_str()) != 0) return fail(errno);
    temporaryPath_.clear();
    int closed = close(std::exchange(fd_, -1)) == 0 ? 0 : errno;
    int synced = syncFolder(folderOf(path_));
    if (replaced) closeInBackground(std::move(replaced));
    if (int error = closed ? closed : synced) {
        error_ = error;
        return false;
    }
    return true;
}

void AtomicFileWriter::discard() {
    endEarlySync();
    // Unlinked before it is closed, for the same reason.
    if (!temporaryPath_.empty()) unlink(temporaryPath_.c_str());
    temporaryPath_.clear();
    if (fd_ >= 0) close(fd_);
    fd_ = -1;
}

void closeInBackground(UniqueFd fd) {
    if (!fd) return;
    BackgroundCloses& closes = backgroundCloses();
    {
        std::lock_guard lock(closes.mutex);
        ++closes.open;
    }
    closes.handed.fetch_add(1, std::memory_order_relaxed);
    auto closeOne = [&closes](int held) {
        ::close(held);
        std::lock_guard lock(closes.mutex);
        if (--closes.open == 0) closes.idle.notify_all();
    };
    const int held = fd.release();
    try {
        std::thread(closeOne, held).detach();
    } catch (const std::system_error&) {
        closeOne(held);  // no thread to spare: closed here
    }
}

void waitForBackgroundCloses() {
    BackgroundCloses& closes = backgroundCloses();
    std::unique_lock lock(closes.mutex);
    closes.idle.wait(lock, [&] { return closes.open == 0; });
}

uint64_t earlySyncs() { return earlySyncsRun.load(std::memory_order_relaxed); }

uint64_t backgroundClosesHanded() { return backgroundCloses().handed.load(std::memory_order_relaxed); }

bool writeFileAtomically(const std::string& path, std::string_view bytes) {
    AtomicFileWriter writer(path);
    return writer.open() && writer.write(bytes) && writer.commit();
}

bool renameWithoutReplacing(const std::string& from, const std::string& to) {
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return true;
    if (errno != EINVAL && errno != ENOSYS) return false;
    if (::link(from.c_str(), to.c_str()) != 0) return false;
    ::unlink(from.c_str());
    return true;
}

std::optional<std::string> readWholeFile(const std::string& path, size_t maxBytes, FinalLink link,
                                         struct stat* status) {
    // O_NONBLOCK: opening a FIFO must not hang; it is refused below as not regular.
    int flags = O_RDONLY | O_CLOEXEC | O_NONBLOCK | (link == FinalLink::refuse ? O_NOFOLLOW : 0);
    int fd = ::open(path.c_str(), flags);
    if (fd < 0) return std::nullopt;
    int error = 0;
    std::string content;
    struct stat info {};
    if (fstat(fd, &info) != 0) {
        error = errno;
    } else if (!S_ISREG(info.st_mode)) {
        error = EINVAL;
    } else if (static_cast<unsigned long long>(info.st_size) > maxBytes) {
        error = EFBIG;
    } else {
        // Read what fstat announced, then keep reading through a small buffer
        // in case the file grew, up to one byte past the limit.
        content.resize(static_cast<size_t>(info.st_size));
        size_t used = 0;
        char extra[64 * 1024];
        for (;;) {
            bool intoContent = used < content.size();
            char* target = intoContent ? content.data() + used : extra;
            size_t room = intoContent ? content.size() - used : sizeof extra;
            ssize_t n = read(fd, target, room);
            if (n < 0 && errno == EINTR) continue;
            if (n < 0) error = errno;
            if (n <= 0) break;
            if (!intoContent) content.append(extra, static_cast<size_t>(n));
            used += static_cast<size_t>(n);
            if (used > maxBytes) break;
        }
        content.resize(used);
        if (error == 0 && used > maxBytes) error = EFBIG;
        // Taken after the read, so that a change made during it shows in the status.
        if (error == 0 && status && fstat(fd, status) != 0) error = errno;
    }
    close(fd);
    if (error != 0) {
        errno = error;
        return std::nullopt;
    }
    return content;
}

}  // namespace spanwell
