#include "services/ContentDigest.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <bit>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>

#include "platform/FileDescriptor.h"

namespace spanwell {

namespace {

// Large enough that the read calls cost little beside the hashing, small
// enough that what was just read is still in the processor's cache when it is
// compared and hashed, with several sets compared at once (reads of 256 KiB
// cost a twelfth more processor time, of 1 MiB a tenth more time); aligned
// so the kernel copies whole pages.
constexpr size_t readBytes = 128 * 1024;
constexpr size_t pageBytes = 4096;
// What the files of one set compared side by side share: 16 of them still
// read readBytes at a time. As many sets are compared at once as streams
// are hashed together.
constexpr size_t comparisonBufferBytes = 16 * readBytes;
constexpr size_t comparedSets = Sha256Stream::maxTogether;

UniqueFd openRegularFile(const std::string& path) {
    // O_NONBLOCK: a path that became a FIFO since it was listed must not
    // wait for a writer; the fstat below then refuses it.
    int fd;
    do {
        fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    } while (fd < 0 && errno == EINTR);
    return UniqueFd(fd);
}

std::optional<FileStamp> stampOf(int fd) {
    struct stat status;
    if (::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode)) return std::nullopt;
    FileStamp stamp;
    stamp.device = static_cast<uint64_t>(status.st_dev);
    stamp.inode = static_cast<uint64_t>(status.st_ino);
    stamp.links = static_cast<uint64_t>(status.st_nlink);
    stamp.size = static_cast<int64_t>(status.st_size);
    stamp.modifiedNanoseconds =
        static_cast<int64_t>(status.st_mtim.tv_sec) * 1'000'000'000 + static_cast<int64_t>(status.st_mtim.tv_nsec);
    stamp.statusChangedNanoseconds =
        static_cast<int64_t>(status.st_ctim.tv_sec) * 1'000'000'000 + static_cast<int64_t>(status.st_ctim.tv_nsec);
    return stamp;
}

// The stamp of the file now at `path` when it is the listed regular file;
// checked before a byte of it is read.
std::optional<FileStamp> openListed(const std::string& path, const ListedFile& listed, UniqueFd& fd) {
    fd = openRegularFile(path);
    if (!fd) return std::nullopt;
    std::optional<FileStamp> stamp = stampOf(fd.get());
    if (!stamp || stamp->device != listed.device || stamp->inode != listed.inode || stamp->size != listed.size)
        return std::nullopt;
    return stamp;
}

// The hash of `count` bytes that Edges holds: four lanes of multiply and
// rotate over 8-byte words, folded into two words with the length. Several
// times as fast as SHA-256, which the ends would otherwise cost next to the
// one hash of each distinct content.
ContentReader::EdgesHash quickHash(const unsigned char* bytes, size_t count) {
    constexpr uint64_t p1 = 0x9E3779B185EBCA87ull, p2 = 0xC2B2AE3D27D4EB4Full, p3 = 0x165667B19E3779F9ull;
    auto word = [](const unsigned char* at) {
        uint64_t w;
        std::memcpy(&w, at, sizeof w);
        return w;
    };
    auto round = [](uint64_t lane, uint64_t w) { return std::rotl(lane + w * p2, 31) * p1; };
    uint64_t lanes[4] = {p1 + p2, p2, 0, 0 - p1};
    size_t at = 0;
    for (; at + 32 <= count; at += 32)
        for (size_t i = 0; i < 4; ++i) lanes[i] = round(lanes[i], word(bytes + at + 8 * i));
    for (size_t i = 0; at + 8 <= count; at += 8, ++i) lanes[i % 4] = round(lanes[i % 4], word(bytes + at));
    uint64_t rest = 0;
    for (size_t shift = 0; at < count; ++at, shift += 8) rest |= static_cast<uint64_t>(bytes[at]) << shift;
    lanes[3] = round(lanes[3], rest ^ (static_cast<uint64_t>(count) * p3));
    auto avalanche = [](uint64_t h) {
        h ^= h >> 33;
        h *= p2;
        h ^= h >> 29;
        h *= p3;
        return h ^ (h >> 32);
    };
    const uint64_t first = avalanche(std::rotl(lanes[0], 1) + std::rotl(lanes[1], 7) + std::rotl(lanes[2], 12) +
                                     std::rotl(lanes[3], 18));
    const uint64_t second = avalanche(lanes[0] ^ std::rotl(lanes[1], 23) ^ std::rotl(lanes[2], 41) ^
                                      std::rotl(lanes[3], 53) ^ first);
    return {first, second};
}

// The bytes each of `files` compared side by side reads at a time: whole
// reads for a few files, smaller ones for many, so that the buffer stays small.
size_t blockBytesFor(size_t files) {
    const size_t share = comparisonBufferBytes / std::max<size_t>(files, 1) / pageBytes * pageBytes;
    return std::clamp(share, pageBytes, readBytes);
}

}  // namespace

Date FileStamp::modified() const { return Date::fromUnixNanoseconds(modifiedNanoseconds); }

std::string hexDigest(const Sha256& digest) {
    static constexpr char digits[] = "0123456789abcdef";
    std::string text;
    text.reserve(digest.size() * 2);
    for (unsigned char byte : digest) {
        text.push_back(digits[byte >> 4]);
        text.push_back(digits[byte & 0xf]);
    }
    return text;
}

void ContentReader::Buffer::operator()(unsigned char* p) const { std::free(p); }

ContentReader::ContentReader() { buffer(comparedSets * comparisonBufferBytes); }

bool ContentReader::readAt(int fd, unsigned char* into, size_t count, int64_t offset) {
    return offset >= 0 && readAllAt(fd, into, count, static_cast<uint64_t>(offset));
}

unsigned char* ContentReader::buffer(size_t bytes) {
    if (bytes > bufferBytes_) {
        const size_t rounded = (bytes + pageBytes - 1) / pageBytes * pageBytes;
        buffer_.reset();
        bufferBytes_ = 0;
        buffer_.reset(static_cast<unsigned char*>(std::aligned_alloc(pageBytes, rounded)));
        if (!buffer_) throw std::bad_alloc();
        bufferBytes_ = rounded;
    }
    return buffer_.get();
}

std::optional<ContentReader::Edges> ContentReader::edges(const std::string& path, const ListedFile& listed) {
    UniqueFd fd;
    std::optional<FileStamp> stamp = openListed(path, listed, fd);
    if (!stamp) return std::nullopt;
    const int64_t size = listed.size;

    const size_t each = static_cast<size_t>(std::min(size, edgeBytes));
    unsigned char* head = buffer(2 * each);
    unsigned char* tail = head + each;
    if (!readAt(fd.get(), head, each, 0) || !readAt(fd.get(), tail, each, size - static_cast<int64_t>(each)))
        return std::nullopt;
    return Edges{*stamp, quickHash(head, 2 * each)};
}

// One set of files compared side by side, a block at a time.
class ContentReader::Comparison {
public:
    // A block of one distinct content, to be hashed into `sha`.
    struct Hashing {
        Sha256Stream* sha;
        const unsigned char* bytes;
        size_t count;
    };

    // Opens the files; each reads into its share of `buffer`, comparisonBufferBytes long.
    Comparison(ContentReader& reader, const std::vector<Compared>& files, unsigned char* buffer);
    // Goes on with `reader` and its `buffer`; `files` are those given to the
    // constructor, wherever they were moved since.
    void bind(ContentReader& reader, const std::vector<Compared>& files, unsigned char* buffer);
    // The bytes left to read, over all the files still compared.
    int64_t bytesLeft() const;
    // Reads and compares the next block of the files still matched and adds
    // the hashing of each distinct content of it to `hashing`, which must be
    // done before the next step. False when nothing is left to read.
    bool step(std::vector<Hashing>& hashing);
    // The contents of the files (once step() gave false).
    std::vector<std::optional<Content>> results();

private:
    struct Member {
        size_t file;  // index into `files_`
        UniqueFd fd;
        FileStamp stamp;
        unsigned char* block = nullptr;
    };
    // Files whose bytes have matched so far, with the digest of those bytes.
    struct Run {
        Sha256Stream sha;
        std::vector<Member*> members;
    };
    bool worthReading(const std::vector<Member*>& run) const {
        return run.size() >= 2 || (run.size() == 1 && (*files_)[run.front()->file].wantedAlone);
    }

    ContentReader* reader_;
    const std::vector<Compared>* files_;
    std::vector<Member> members_;
    std::vector<Run> runs_;
    size_t block_ = 0;
    int64_t offset_ = 0;
    int64_t size_ = 0;
};

ContentReader::Comparison::Comparison(ContentReader& reader, const std::vector<Compared>& files,
                                      unsigned char* buffer)
    : reader_(&reader), files_(&files), size_(files.empty() ? 0 : files.front().listed.size) {
    members_.reserve(files.size());
    for (size_t i = 0; i < files.size(); ++i) {
        UniqueFd fd;
        std::optional<FileStamp> stamp = openListed(*files[i].path, files[i].listed, fd);
        if (!stamp || stamp->size != size_ || (files[i].expected && !stamp->unchangedFrom(*files[i].expected)))
            continue;
        ::posix_fadvise(fd.get(), 0, 0, POSIX_FADV_SEQUENTIAL);
        members_.push_back({i, std::move(fd), *stamp});
    }
    block_ = blockBytesFor(members_.size());
    bind(reader, files, buffer);
    std::vector<Member*> all;
    for (Member& member : members_) all.push_back(&member);
    if (worthReading(all)) runs_.push_back({Sha256Stream(), std::move(all)});
}

void ContentReader::Comparison::bind(ContentReader& reader, const std::vector<Compared>& files,
                                     unsigned char* buffer) {
    reader_ = &reader;
    files_ = &files;
    for (size_t i = 0; i < members_.size(); ++i) members_[i].block = buffer + i * block_;
}

int64_t ContentReader::Comparison::bytesLeft() const {
    int64_t files = 0;
    for (const Run& run : runs_) files += static_cast<int64_t>(run.members.size());
    return files * (size_ - offset_);
}

bool ContentReader::Comparison::step(std::vector<Hashing>& hashing) {
    if (offset_ >= size_ || runs_.empty()) return false;
    const size_t count = static_cast<size_t>(std::min<int64_t>(static_cast<int64_t>(block_), size_ - offset_));
    std::vector<Run> next;
    for (Run& run : runs_) {
        // Split the run by what its files hold here; a file that cannot
        // be read to the end drops out.
        std::vector<std::vector<Member*>> parts;
        for (Member* member : run.members) {
            if (!reader_->readAt(member->fd.get(), member->block, count, offset_)) continue;
            auto same = std::find_if(parts.begin(), parts.end(), [&](const std::vector<Member*>& part) {
                return std::memcmp(part.front()->block, member->block, count) == 0;
            });
            if (same == parts.end()) parts.push_back({member});
            else same->push_back(member);
        }
        std::erase_if(parts, [&](const std::vector<Member*>& part) { return !worthReading(part); });
        // Each part goes on from the bytes all of them held so far.
        for (size_t i = 0; i < parts.size(); ++i) {
            Sha256Stream sha = i + 1 < parts.size() ? Sha256Stream(run.sha) : std::move(run.sha);
            next.push_back({std::move(sha), std::move(parts[i])});
        }
    }
    runs_ = std::move(next);
    for (Run& run : runs_) hashing.push_back({&run.sha, run.members.front()->block, count});
    offset_ += static_cast<int64_t>(count);
    return true;
}

std::vector<std::optional<ContentReader::Content>> ContentReader::Comparison::results() {
    std::vector<std::optional<Content>> results(files_->size());
    for (Run& run : runs_) {
        const Sha256 digest = run.sha.final();
        for (Member* member : run.members) {
            // Grown, shrunk or written to while it was read: its bytes are
            // not known to be those hashed. Removed or replaced: the path no
            // longer leads to these bytes.
            std::optional<FileStamp> after = stampOf(member->fd.get());
            struct stat now;
            if (after && after->unchangedFrom(member->stamp) &&
                ::lstat((*files_)[member->file].path->c_str(), &now) == 0 &&
                static_cast<uint64_t>(now.st_dev) == member->stamp.device &&
                static_cast<uint64_t>(now.st_ino) == member->stamp.inode)
                results[member->file] = Content{member->stamp, digest};
        }
    }
    return results;
}

std::optional<ContentReader::Content> ContentReader::content(const std::string& path, const ListedFile& listed,
                                                             const std::optional<FileStamp>& expected) {
    return contents({Compared{&path, listed, expected, true}}).front();
}

std::vector<std::optional<ContentReader::Content>> ContentReader::contents(const std::vector<Compared>& files) {
    std::vector<std::optional<Content>> results;
    std::optional<ComparedSet> set =
        ComparedSet{files, [&results](std::vector<std::optional<Content>> contents) { results = std::move(contents); }, {}};
    compareSets([&set](int64_t) { return std::exchange(set, std::nullopt); });
    return results;
}

int64_t ContentReader::ComparedSet::bytes() const {
    int64_t sum = 0;
    for (const Compared& file : files) sum += file.listed.size;
    return sum;
}

void ContentReader::compareSets(const std::function<std::optional<ComparedSet>(int64_t largestHeld)>& next,
                                const std::function<bool(ComparedSet&)>& handOver) {
    unsigned char* bytes = buffer(comparedSets * comparisonBufferBytes);
    std::optional<ComparedSet> slots[comparedSets];
    // Ends a set: a set left for want of memory gets nothing for its files, like unreadable ones.
    auto finish = [](std::optional<ComparedSet>& slot, bool read) {
        std::vector<std::optional<Content>> contents =
            read ? slot->underWay->results() : std::vector<std::optional<Content>>(slot->files.size());
        ComparedSet set = std::move(*slot);
        slot.reset();
        set.underWay.reset();
        set.done(std::move(contents));
    };
    // The set with the most left to read, offered to `handOver` while others are under way too.
    auto offer = [&] {
        std::optional<ComparedSet>* largest = nullptr;
        size_t held = 0;
        for (auto& slot : slots) {
            if (!slot) continue;
            ++held;
            if (!largest || slot->underWay->bytesLeft() > (*largest)->underWay->bytesLeft()) largest = &slot;
        }
        if (held >= 2 && (*largest)->underWay->bytesLeft() > 0 && handOver(**largest)) largest->reset();
    };
    auto largestHeld = [&] {
        int64_t largest = 0;
        for (const auto& slot : slots)
            if (slot) largest = std::max(largest, slot->bytes());
        return largest;
    };
    std::vector<Comparison::Hashing> hashing;
    while (true) {
        bool held = false;  // a set was under way at the start of this block
        hashing.clear();
        if (handOver) offer();
        for (size_t i = 0; i < comparedSets; ++i) {
            std::optional<ComparedSet>& slot = slots[i];
            const size_t hashingBefore = hashing.size();
            try {
                if (!slot && (slot = next(largestHeld()))) {
                    unsigned char* share = bytes + i * comparisonBufferBytes;
                    if (slot->underWay) slot->underWay->bind(*this, slot->files, share);
                    else slot->underWay = std::make_shared<Comparison>(*this, slot->files, share);
                }
                if (!slot) continue;
                held = true;
                if (!slot->underWay->step(hashing)) finish(slot, true);
            } catch (const std::bad_alloc&) {
                hashing.resize(hashingBefore);  // nothing of the set's is hashed any more
                if (slot) finish(slot, false);
            }
        }
        if (!held) return;
        // The blocks a few at a time; of blocks of unequal length (the last
        // of a set), the rest of the longer ones each alone.
        for (size_t at = 0; at < hashing.size(); at += Sha256Stream::maxTogether) {
            const size_t streams = std::min(hashing.size() - at, Sha256Stream::maxTogether);
            Sha256Stream::Feed feeds[Sha256Stream::maxTogether];
            size_t together = SIZE_MAX;
            for (size_t i = 0; i < streams; ++i) {
                feeds[i] = {hashing[at + i].sha, hashing[at + i].bytes};
                together = std::min(together, hashing[at + i].count);
            }
            Sha256Stream::updateTogether(feeds, streams, together);
            for (size_t i = 0; i < streams; ++i)
                hashing[at + i].sha->update(hashing[at + i].bytes + together, hashing[at + i].count - together);
        }
    }
}

}  // namespace spanwell
