#include "services/DuplicateFinder.h"

#include <sys/stat.h>

#include <algorithm>
#include <map>
#include <unordered_map>
#include <utility>

#include "platform/Cancellation.h"
#include "platform/IoPriority.h"
#include "platform/Localization.h"
#include "platform/Paths.h"
#include "base/PathText.h"
#include "services/SizeGroupHasher.h"

namespace spanwell {

namespace {

constexpr int64_t indexingReportInterval = 2000;
constexpr size_t hashingReportInterval = 5;

// Candidates that share their size with another, one list per size, each in
// the order found.
std::vector<std::vector<size_t>> sizeGroups(const std::vector<DuplicateCandidate>& files) {
    std::vector<std::vector<size_t>> groups;
    std::unordered_map<int64_t, size_t> bySize;
    for (size_t i = 0; i < files.size(); ++i) {
        auto [at, added] = bySize.try_emplace(files[i].size, groups.size());
        if (added) groups.emplace_back();
        groups[at->second].push_back(i);
    }
    std::erase_if(groups, [](const auto& group) { return group.size() < 2; });
    // Largest first: the longest reads start early and the threads finish together.
    std::stable_sort(groups.begin(), groups.end(),
                     [&files](const auto& a, const auto& b) { return files[a[0]].size > files[b[0]].size; });
    return groups;
}

// The folders no search looks into: the home trash and Spanwell's own. (The
// trash folders at the tops of other file systems are left out where the
// search meets them.) A copy in a trash must never be the one kept, nor be
// offered beside the files it was thrown away from.
std::vector<std::string> leftOutFolders(const Layout& layout) {
    std::vector<std::string> folders{layout.trashFolder};
    for (const std::string* base : {&layout.dataHome, &layout.configHome})
        if (!base->empty()) folders.push_back(childPath(*base, ownFolderName));
    return folders;
}

DuplicateGroup makeGroup(const Sha256& digest, int64_t size, const std::vector<size_t>& members,
                         const std::vector<DuplicateCandidate>& files, const SizeGroupHasher& hasher) {
    DuplicateGroup group;
    group.id = hexDigest(digest);
    group.eachBytes = size;
    for (size_t member : members)
    {
        const FileStamp& stamp = hasher.content(member)->stamp;
        group.copies.push_back({FileURL(files[member].path), stamp.modified(), false, stamp.device, stamp.inode,
                                stamp.statusChangedNanoseconds});
    }
    // Newest first; equal dates keep the order found.
    std::stable_sort(group.copies.begin(), group.copies.end(),
                     [](const DuplicateCopy& a, const DuplicateCopy& b) { return a.modified > b.modified; });
    group.copies.front().isKeeper = true;
    group.name = group.copies.front().url.lastPathComponent();
    return group;
}

// The groups of one size group, in the order their first copies were found.
void appendGroups(const std::vector<size_t>& members, const std::vector<DuplicateCandidate>& files,
                  const SizeGroupHasher& hasher, std::vector<DuplicateGroup>& out) {
    std::vector<std::pair<Sha256, std::vector<size_t>>> byDigest;
    std::map<Sha256, size_t> digestIndex;
    for (size_t member : members) {
        const auto& content = hasher.content(member);
        if (!content) continue;
        auto [at, added] = digestIndex.try_emplace(content->digest, byDigest.size());
        if (added) byDigest.push_back({content->digest, {}});
        byDigest[at->second].second.push_back(member);
    }
    for (const auto& [digest, same] : byDigest) {
        if (same.size() < 2) continue;
        // The links of one file are found and compared, but are no copies of each other.
        DuplicateGroup group = makeGroup(digest, files[same.front()].size, same, files, hasher);
        if (group.extraCopies() > 0) out.push_back(std::move(group));
    }
}

}  // namespace

std::vector<DuplicateGroup> findDuplicates(const std::vector<FileURL>& roots, const DuplicateProgress& progress,
                                           std::stop_token stop, const Layout& layout) {
    std::vector<std::string> paths;
    for (const FileURL& root : roots) {
        std::string path = withoutOneTrailingSlash(root.path);
        // A root that is a link is not followed; it must not stand in for the
        // folder it names when overlapping roots are dropped below.
        struct stat status;
        if (::lstat(path.c_str(), &status) == 0 && S_ISDIR(status.st_mode)) paths.push_back(std::move(path));
    }
    // A folder searched twice would offer each of its files as its own duplicate.
    paths = outermostExisting(paths);

    const DuplicateCandidates candidates = findDuplicateCandidates(
        paths, leftOutFolders(layout), duplicateMinimumBytes, indexingReportInterval, progress, stop, layout.home);
    const std::vector<std::vector<size_t>> groups = sizeGroups(candidates.files);
    const std::string stage = localized("Hashing");
    const int64_t candidateCount = static_cast<int64_t>(candidates.files.size());

    SizeGroupHasher hasher(candidates.files, duplicateHashingThreads());
    size_t begun = 0;
    for (const auto& members : groups) {
        hasher.waitForRoom();
        if (stop.stop_requested()) {
            hasher.finish();
            throw CancellationError();
        }
        ++begun;
        if (begun % hashingReportInterval == 0 && progress)
            progress({stage, candidates.lastReportedPath, candidateCount, 0,
                      static_cast<double>(begun) / static_cast<double>(groups.size())});
        hasher.begin(members);
    }
    hasher.finish();

    std::vector<DuplicateGroup> found;
    for (const auto& members : groups) appendGroups(members, candidates.files, hasher, found);
    std::stable_sort(found.begin(), found.end(),
                     [](const DuplicateGroup& a, const DuplicateGroup& b) { return a.extraBytes() > b.extraBytes(); });
    return found;
}

std::vector<DuplicateGroup> findDuplicatesInHomeFolders(bool lowPriority, const DuplicateProgress& progress,
                                                        std::stop_token stop, const Layout& layout) {
    ScopedLowIoPriority priority(lowPriority);
    // findDuplicates leaves out what is missing, a link, or inside another
    // root; sorting out nesting before the links are left out would let a
    // linked folder hide the real folders below its target.
    std::vector<FileURL> roots;
    for (const std::string& folder : layout.duplicateSearchFolders) roots.emplace_back(folder);
    return findDuplicates(roots, progress, std::move(stop), layout);
}

}  // namespace spanwell
