#include "scan/Catalogue.h"

#include <sys/stat.h>

#include <algorithm>

#include "model/SaturatingMath.h"
#include "platform/PathText.h"
#include "scan/DirectoryReader.h"

namespace spanwell {

namespace {

// Deep enough for any real cache; it bounds the recursion.
constexpr int maximumDepth = 64;

int64_t measureOnDevice(const std::string& path, const std::unordered_set<std::string>& excluded, int depth,
                        uint64_t device) {
    if (depth >= maximumDepth) return 0;
    DirectoryEntries listing = readDirectory(path, noAccessDates);
    int64_t total = 0;
    for (const auto& child : listing.children) {
        std::string childPath = path == "/" ? "/" + child.name : path + "/" + child.name;
        if (excluded.contains(childPath)) continue;
        if (!child.isDirectory)
            total = saturatingAdd(total, child.allocatedBytes);
        else if (child.deviceID == device)  // a mount point starts another file system
            total = saturatingAdd(total, measureOnDevice(childPath, excluded, depth + 1, device));
    }
    return total;
}

}  // namespace

int64_t measureDirectory(const std::string& path, const std::unordered_set<std::string>& excluded, int depth) {
    if (depth >= maximumDepth) return 0;
    const std::string folder = trimTrailingSlashes(path);
    struct stat info;
    if (::lstat(folder.c_str(), &info) != 0 || !S_ISDIR(info.st_mode)) return 0;
    return measureOnDevice(folder, excluded, depth, info.st_dev);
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
