#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "base/Date.h"
#include "services/Sha256Lanes.h"

namespace spanwell {

// What fstat said of one open file: enough to tell that it changed or was
// replaced between two looks.
struct FileStamp {
    uint64_t device = 0;
    uint64_t inode = 0;
    uint64_t links = 0;
    int64_t size = 0;
    int64_t modifiedNanoseconds = 0;  // since the Unix epoch
    // The status change time (ctime), since the Unix epoch. Unlike the
    // modification time, no one can set it back: a file rewritten and given
    // its old modification time again still shows a newer one.
    int64_t statusChangedNanoseconds = 0;

    Date modified() const;
    // The same file with the same length, modification and status change time.
    bool unchangedFrom(const FileStamp& earlier) const {
        return device == earlier.device && inode == earlier.inode && size == earlier.size &&
               modifiedNanoseconds == earlier.modifiedNanoseconds &&
               statusChangedNanoseconds == earlier.statusChangedNanoseconds;
    }
};

// The file a folder listing saw at a path. Opened again by that path later,
// it must still be this file: a folder on the way may since have been
// replaced by a link, which the listing would never have followed.
struct ListedFile {
    uint64_t device = 0;
    uint64_t inode = 0;
    int64_t size = 0;
};

// The digest as 64 lowercase hexadecimal digits.
std::string hexDigest(const Sha256& digest);

// Reads regular files for comparison, never blocking on anything else: a
// path that is (or became) a link, FIFO, device or folder is refused. Holds
// its read buffers; use one reader per thread.
class ContentReader {
public:
    // Bytes read at each end of a file for the cheap comparison.
    static constexpr int64_t edgeBytes = 64 * 1024;
    // How many files callers compare side by side at most: each is held
    // open while they are compared, and they share the buffer.
    static constexpr size_t maxComparedFiles = 32;

    ContentReader();
    virtual ~ContentReader() = default;
    ContentReader(const ContentReader&) = delete;
    ContentReader& operator=(const ContentReader&) = delete;

    // A quick 128-bit hash, not a cryptographic one: it only sorts files by
    // their ends before their bytes are compared, and files it wrongly puts
    // together are still told apart by the comparison.
    using EdgesHash = std::array<uint64_t, 2>;
    struct Edges {
        FileStamp stamp;
        EdgesHash hash{};  // of the first and the last edgeBytes (overlapping for a short file)
    };
    // The ends of the regular file at `path`, provided it is still the `listed` one.
    std::optional<Edges> edges(const std::string& path, const ListedFile& listed);

    struct Content {
        FileStamp stamp;
        Sha256 digest{};  // of the whole content
    };
    // The SHA-256 of the regular file at `path`, provided it is still the
    // `listed` one, neither its length nor its modification or status change
    // time changes while it is read, and `path` still leads to it afterwards. With
    // `expected`, it must also be unchanged since then.
    std::optional<Content> content(const std::string& path, const ListedFile& listed,
                                   const std::optional<FileStamp>& expected = std::nullopt);

    // One of the files compared side by side.
    struct Compared {
        const std::string* path = nullptr;
        ListedFile listed;
        std::optional<FileStamp> expected;  // as content() takes it
        bool wantedAlone = false;           // its digest is wanted even when no other file matches it
    };
    // The contents of `files`, all of one listed size, each as content()
    // gives it, except that a file whose bytes match no other file's (and is
    // not wanted alone) gets nothing. The files are read side by side, block
    // by block; each distinct content is hashed once, from the bytes that
    // every file given its digest was seen to hold.
    std::vector<std::optional<Content>> contents(const std::vector<Compared>& files);

    // Where the comparison of a set stands; only the reader knows its parts.
    class Comparison;
    // Files to compare as contents() does, and what is done with their contents.
    struct ComparedSet {
        std::vector<Compared> files;
        std::function<void(std::vector<std::optional<Content>>)> done;
        // Where the comparison stands once it has begun (its files open, the
        // digests of what they held so far): a set handed over by one
        // reader's compareSets goes on from there in another's.
        std::shared_ptr<Comparison> underWay;

        // Its files' listed sizes summed.
        int64_t bytes() const;
    };
    // Compares the sets `next` gives, each as contents() does, a few at a
    // time (Sha256Stream::maxTogether): the blocks of each are read in turn,
    // and their distinct contents are hashed together on this thread
    // (Sha256Stream::updateTogether), for a third less processor time than
    // one after the other. `next` is asked for a set before each block while
    // fewer are under way, given the bytes of the largest set under way here
    // (ComparedSet::bytes; 0 when none), and gives nothing when it has none
    // for now. Each set's `done` gets its contents once its files are read
    // to the end (nothing for each file when memory ran out); returns when no
    // set is under way and `next` has none.
    //
    // While several sets are under way, `handOver` is offered the one with
    // the most left to read before each block; when it takes the set (moves
    // it and gives true), another reader's compareSets goes on with it, given
    // by that one's `next` (another thread, which would otherwise wait).
    void compareSets(const std::function<std::optional<ComparedSet>(int64_t largestHeld)>& next,
                     const std::function<bool(ComparedSet&)>& handOver = {});

protected:
    // Reads exactly `count` bytes at `offset` of the open file `fd`; false on
    // an error or an early end. Every read of a file's bytes comes here
    // (tests change files in between).
    virtual bool readAt(int fd, unsigned char* into, size_t count, int64_t offset);

private:
    struct Buffer {
        void operator()(unsigned char* p) const;
    };
    unsigned char* buffer(size_t bytes);

    std::unique_ptr<unsigned char, Buffer> buffer_;
    size_t bufferBytes_ = 0;
};

}  // namespace spanwell
