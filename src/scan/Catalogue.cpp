#include "scan/Catalogue.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <string_view>
#include <utility>

#include "base/SaturatingMath.h"
#include "platform/FileDescriptor.h"
#include "base/PathText.h"
#include "scan/DirectoryReader.h"
#include "scan/TreeNodeBuilder.h"

namespace spanwell {

namespace {

// Deep enough for any real cache; it bounds the recursion.
constexpr int maximumDepth = 64;

// One measure: each folder is listed through the descriptor of the open
// folder, and subfolders are opened relative to it, so no path is resolved
// again (and no link followed) below the starting folder.
class FolderMeasure {
public:
    FolderMeasure(const std::unordered_set<std::string>& excluded, std::string path, uint64_t device)
        : excluded_(excluded), path_(std::move(path)), device_(device) {}

    // The bytes below the open folder `folder` at `depth`.
    int64_t measure(UniqueFd folder, int depth);

private:
    bool isExcluded(std::string_view name);

    const std::unordered_set<std::string>& excluded_;
    std::string path_;  // the folder being listed, for the exclusions
    const uint64_t device_;
    DirectoryReader reader_;  // a listing ends before its subfolders are measured
};

int64_t FolderMeasure::measure(UniqueFd folder, int depth) {
    std::vector<std::string> subfolders;
    int64_t total = 0;
    reader_.start(folder.get(), noAccessDates);
    DirectoryReader::Entry entry;
    while (reader_.next(entry)) {
        // A mount point starts another file system.
        if (entry.isDirectory && (entry.deviceID != device_ || depth + 1 >= maximumDepth)) continue;
        if (isExcluded(entry.name)) continue;
        if (entry.isDirectory)
            subfolders.emplace_back(entry.name);
        else
            total = saturatingAdd(total, entry.allocatedBytes);
    }
    for (const std::string& name : subfolders) {
        UniqueFd child(openFolderAt(folder.get(), name.c_str()));
        if (!child) continue;
        const size_t length = appendChildName(path_, name);
        total = saturatingAdd(total, measure(std::move(child), depth + 1));
        path_.resize(length);
    }
    return total;
}

bool FolderMeasure::isExcluded(std::string_view name) {
    if (excluded_.empty()) return false;
    const size_t length = appendChildName(path_, name);
    const bool excluded = excluded_.contains(path_);
    path_.resize(length);
    return excluded;
}

}  // namespace

int64_t measureDirectory(const std::string& path, const std::unordered_set<std::string>& excluded, int depth) {
    if (depth >= maximumDepth) return 0;
    std::string folder = trimTrailingSlashes(path);
    UniqueFd fd(openFolderAt(AT_FDCWD, folder.c_str()));
    struct stat info;
    if (!fd || ::fstat(fd.get(), &info) != 0) return 0;
    const uint64_t device = static_cast<uint64_t>(info.st_dev);
    return FolderMeasure(excluded, std::move(folder), device).measure(std::move(fd), depth);
}

std::vector<TempItem> measureTemporaryItems(const SizeIndex& sizeIndex, const Layout& layout) {
    std::unordered_set<std::string> claimed;
    std::vector<TempItem> items;
    for (const auto& row : layout.catalogue) {
        std::vector<FileURL> urls;
        int64_t total = 0;
        for (const auto& location : row.paths) {
            std::string path = trimTrailingSlashes(location);
            struct stat info;
            if (::lstat(path.c_str(), &info) != 0 || claimed.contains(path)) continue;
            // The indexed size includes folders earlier rows claimed; only the
            // fallback measure leaves them out.
            auto indexed = sizeIndex.find(path);
            int64_t bytes = indexed != sizeIndex.end() ? indexed->second : measureDirectory(path, claimed, 0);
            if (bytes < 1) continue;
            urls.emplace_back(std::move(path));
            total = saturatingAdd(total, bytes);
        }
        if (urls.empty() || total <= catalogueItemMinimumBytes) continue;
        for (const auto& url : urls) claimed.insert(url.path);
        items.push_back({row.name, std::move(urls), total, row.cost});
    }
    std::stable_sort(items.begin(), items.end(), [](const TempItem& a, const TempItem& b) { return a.bytes > b.bytes; });
    return items;
}

std::unordered_set<std::string> catalogueLocations(const Layout& layout) {
    std::unordered_set<std::string> paths;
    for (const auto& row : layout.catalogue) paths.insert(row.paths.begin(), row.paths.end());
    return paths;
}

}  // namespace spanwell
