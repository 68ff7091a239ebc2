#pragma once

#include <cstdint>
#include <mutex>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace spanwell {

// A file with more than one hard link in a scanned tree, and the link whose
// folder counts its blocks.
struct CountedLink {
    uint64_t device = 0;
    uint64_t inode = 0;
    std::string path;  // the counting link

    friend bool operator==(const CountedLink&, const CountedLink&) = default;
};

// Which links of multi-link files count their blocks, so that every total
// (folder sizes, categories, the measured bytes, the size index, the
// catalogue's and applications' measures) holds a file's blocks once.
//
// The rule: the first link a walk meets counts the file's blocks and is the
// one listed among the large files; every later link counts 0. Walks meet
// the scan roots in order, each depth first in listing order, so the figures
// are those of a disk-usage count over the same roots. A refresh of one
// folder starts from the links counted outside it (see countedOutside), so
// that the refreshed folder counts a file only when no other folder already
// does.
//
// Only entries whose link count is above 1 come here. The walks of one scan
// may share it from several threads.
class HardLinks {
public:
    HardLinks() = default;
    // Starts with `counted` already met.
    explicit HardLinks(const std::vector<CountedLink>& counted);
    // Takes every file `earlier` has met, at the time of each claim, as met
    // before (a part of a walk whose earlier parts are counted there; a
    // folder whose walk went to another thread, counted there before it).
    explicit HardLinks(const HardLinks* earlier) : earlier_(earlier) {}
    HardLinks(const HardLinks&) = delete;
    HardLinks& operator=(const HardLinks&) = delete;

    // True when the link `name` in `folder` is the first met of its file,
    // which it then counts.
    bool claim(uint64_t device, uint64_t inode, std::string_view folder, std::string_view name);

    // True when a link of the file was met, here, at construction or earlier.
    bool met(uint64_t device, uint64_t inode) const;
    // Takes the links of `counted` as claimed, each at its path, where their
    // files were not met yet.
    void adopt(const std::vector<CountedLink>& counted);

    // The links claimed, sorted by path; those met at construction left out.
    std::vector<CountedLink> claimed() const;

    // Sorts a record by the counting links' paths, the order claimed() gives.
    static void sortByPath(std::vector<CountedLink>& record);
    // The links of `record` that lie outside `folder`.
    static std::vector<CountedLink> countedOutside(const std::vector<CountedLink>& record, std::string_view folder);

private:
    struct Key {
        uint64_t device;
        uint64_t inode;
        friend bool operator==(const Key&, const Key&) = default;
    };
    struct KeyHash {
        size_t operator()(const Key& key) const noexcept { return key.inode * 0x9E3779B97F4A7C15ULL ^ key.device; }
    };

    const HardLinks* earlier_ = nullptr;
    mutable std::mutex mutex_;
    // The counting link's path; empty for one met at construction.
    std::unordered_map<Key, std::string, KeyHash> counted_;
};

}  // namespace spanwell
