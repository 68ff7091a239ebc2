#include "scan/Catalogue.h"

#include <sys/stat.h>

#include <algorithm>
#include <limits>
#include <utility>

#include "base/SaturatingMath.h"
#include "base/PathText.h"
#include "scan/ExcludedPaths.h"
#include "scan/TreeWalk.h"

namespace spanwell {

int64_t measureDirectory(const std::string& path, const std::unordered_set<std::string>& excluded) {
    // The walk's descent, without its tree; nothing is reported and no
    // memory limit applies, so it never throws.
    WalkCounters counters("", {}, MemoryGuard{std::numeric_limits<int64_t>::max(), WalkCounters::footprintInterval},
                          0, "", [] { return int64_t{0}; });
    const PathSet noSizePaths;
    const WalkContext context{excluded, noSizePaths, counters, {}, true};
    return walkTree(trimTrailingSlashes(path), context).root->bytes;
}

std::vector<TempItem> measureTemporaryItems(const SizeIndex& sizeIndex, const Layout& layout,
                                            const std::unordered_set<std::string>& excluded) {
    const std::vector<std::string> roots = layout.existingScanRoots();
    // The fallback measure leaves out what the walk leaves out, and what
    // earlier rows claimed.
    std::unordered_set<std::string> leftOut = excluded;
    std::vector<TempItem> items;
    for (const auto& row : layout.catalogue) {
        std::vector<FileURL> urls;
        int64_t total = 0;
        for (const auto& location : row.paths) {
            std::string path = trimTrailingSlashes(location);
            struct stat info;
            if (::lstat(path.c_str(), &info) != 0 || leftOut.contains(path)) continue;
            // Nothing inside an excluded folder is ever proposed.
            if (isExcludedFromWalk(path, excluded, roots)) continue;
            // The indexed size includes folders earlier rows claimed; only the
            // fallback measure leaves them out.
            auto indexed = sizeIndex.find(path);
            int64_t bytes = indexed != sizeIndex.end() ? indexed->second : measureDirectory(path, leftOut);
            if (bytes < 1) continue;
            urls.emplace_back(std::move(path));
            total = saturatingAdd(total, bytes);
        }
        if (urls.empty() || total <= catalogueItemMinimumBytes) continue;
        for (const auto& url : urls) leftOut.insert(url.path);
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
