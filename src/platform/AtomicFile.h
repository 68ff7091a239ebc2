#pragma once

#include <sys/stat.h>

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "platform/FileDescriptor.h"

namespace spanwell {

// Replaces a file so that a reader sees either the old or the new content,
// even after a crash: the bytes go to a temporary file with a unique name in
// the same folder (mode 0600), which is synced, renamed over the target, and
// the folder is synced. On any failure the old file stays as it was and the
// temporary file is removed; so it is when the writer is destroyed without a
// commit. A symbolic link at the target is replaced, never followed. A large
// file replaced is let go on another thread (closeInBackground): freeing its
// cached pages is no part of the save.
//
// A writer holds an exclusive flock on its temporary file until the file is
// renamed or removed. A process killed while saving leaves its temporary file
// behind, unlocked: each open() removes those of earlier saves of the same
// target (regular files of this user named as this writer names them) that
// no live writer holds locked.
class AtomicFileWriter {
public:
    explicit AtomicFileWriter(std::string path);
    ~AtomicFileWriter();
    AtomicFileWriter(const AtomicFileWriter&) = delete;
    AtomicFileWriter& operator=(const AtomicFileWriter&) = delete;

    // Creates the temporary file, and removes stale ones of the same target.
    bool open();
    // Appends bytes; after a failure every later call fails too. Every few
    // megabytes the disk is asked to start writing what came before, and a
    // thread of the writer's own syncs it, so that the sync in commit()
    // finds little left to write or to flush.
    bool write(std::string_view bytes);
    // Writes bytes at `offset` of the file instead, for a writer that makes
    // the file in parts: safe on several threads at once and in any order,
    // not mixed with write(). The disk is asked to start writing as for
    // write(); a failure is kept for commit() to report.
    bool writeAt(uint64_t offset, std::string_view bytes);
    // For a file of many megabytes, after open(): makes the thread that syncs
    // it while it is written now, rather than when its first megabyte is in,
    // by which time the threads making the bytes take new memory, which holds
    // up the making of a thread by milliseconds.
    void startBackgroundSync();
    // Syncs and renames into place. False means the target was not replaced,
    // except when only the closing of the file or the final sync of the folder
    // failed: the new content is then in place but might not survive a crash.
    bool commit();
    // Drops what was written; the target stays untouched.
    void discard();

    const std::string& path() const { return path_; }
    // The errno of the first failure, 0 when none.
    int error() const { return error_; }

private:
    bool fail(int error);

    std::string path_;
    std::string temporaryPath_;
    int fd_ = -1;
    int error_ = 0;
    // Bytes written, and how many of them the disk was asked to start writing.
    uint64_t written_ = 0;
    uint64_t startedBack_ = 0;
    // The same for writeAt, and its first failure.
    std::atomic<uint64_t> writtenAt_{0};
    std::atomic<int> writeAtError_{0};
    // Syncs what is written so far on a thread of its own while more is
    // written (see syncSoFar), so that commit() waits only for the rest.
    class EarlySync;
    std::unique_ptr<EarlySync> earlySync_;
    std::mutex earlySyncStart_;
    // Asks for the bytes written so far to be synced in the background.
    void syncSoFar();
    // Makes the background sync's thread unless it is made; false when no
    // thread can be made (commit() then syncs it all). Under earlySyncStart_.
    bool makeEarlySync();
    // Ends the background sync, waiting for one under way; before the file
    // is closed. Returns the errno of a sync that failed, 0 when none.
    int endEarlySync();
};

// Closes `fd` on a thread of its own, so that the caller does not wait for
// what the last close of a file does (a replaced file's pages freed); closed
// at once when no thread can be made.
void closeInBackground(UniqueFd fd);
// Waits until every descriptor handed to closeInBackground is closed.
void waitForBackgroundCloses();
// How many descriptors closeInBackground has been handed in this process.
uint64_t backgroundClosesHanded();
// How many background syncs of files being written (see AtomicFileWriter)
// have run in this process.
uint64_t earlySyncs();

// Writes `bytes` to `path` through an AtomicFileWriter.
bool writeFileAtomically(const std::string& path, std::string_view bytes);

// Renames `from` to `to` unless something is at `to` already (errno EEXIST
// then). Where the file system cannot refuse to replace, a hard link takes
// the new name, since link() refuses an existing name too.
bool renameWithoutReplacing(const std::string& from, const std::string& to);

// Whether a symbolic link at the end of a path to read is followed.
enum class FinalLink { refuse, follow };

// The whole content of the regular file at `path`. Nothing when it cannot be
// read, is not a regular file, is a symbolic link (unless `link` says to
// follow it to a regular file) or holds more than `maxBytes`; errno then says
// why (ENOENT, EACCES, ELOOP, EINVAL for a file that is not regular, EFBIG for
// one too large, ...). With `status`, the file's status after the read is
// stored there when the content is returned.
std::optional<std::string> readWholeFile(const std::string& path, size_t maxBytes,
                                         FinalLink link = FinalLink::refuse, struct stat* status = nullptr);

}  // namespace spanwell
