/*
 * Keeps a mutex-guarded map from each multi-link file's device and inode to the path of the link
 * that counts its blocks. claim and met consult an optional earlier set first, so a chain of sets
 * acts as one record of files already met. claimed() lists only the entries that carry a path.
 */
#include "scan/HardLinks.h"

#include <algorithm>

#include "base/PathText.h"

namespace spanwell {

// Keys seeded here get an empty path, which is how claimed() later leaves them out.
HardLinks::HardLinks(const std::vector<CountedLink>& counted) {
    for (const CountedLink& link : counted) counted_.try_emplace(Key{link.device, link.inode});
}

bool HardLinks::claim(uint64_t device, uint64_t inode, std::string_view folder, std::string_view name) {
    // The earlier set is asked before this lock is taken, so the two locks are never held together
    // here.
    if (earlier_ && earlier_->met(device, inode)) return false;
    std::lock_guard lock(mutex_);
    // try_emplace inserts only when the key is absent, so of two threads claiming one file only
    // one sees added true.
    auto [at, added] = counted_.try_emplace(Key{device, inode});
    if (added) at->second = childPath(folder, name);
    return added;
}

bool HardLinks::met(uint64_t device, uint64_t inode) const {
    {
        std::lock_guard lock(mutex_);
        if (counted_.contains(Key{device, inode})) return true;
    }
    return earlier_ && earlier_->met(device, inode);
}

void HardLinks::adopt(const std::vector<CountedLink>& counted) {
    std::lock_guard lock(mutex_);
    // An existing key keeps its path, so a file already met stays counted where it was.
    for (const CountedLink& link : counted) counted_.try_emplace(Key{link.device, link.inode}, link.path);
}

std::vector<CountedLink> HardLinks::claimed() const {
    std::vector<CountedLink> links;
    {
        std::lock_guard lock(mutex_);
        for (const auto& [key, path] : counted_)
            if (!path.empty()) links.push_back({key.device, key.inode, path});
    }
    sortByPath(links);
    return links;
}

void HardLinks::sortByPath(std::vector<CountedLink>& record) {
    std::sort(record.begin(), record.end(), [](const CountedLink& a, const CountedLink& b) { return a.path < b.path; });
}

std::vector<CountedLink> HardLinks::countedOutside(const std::vector<CountedLink>& record, std::string_view folder) {
    std::vector<CountedLink> outside;
    for (const CountedLink& link : record)
        if (!isWithin(link.path, folder)) outside.push_back(link);
    return outside;
}

}  // namespace spanwell
