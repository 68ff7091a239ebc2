/*
 * Converts the layout's existing scan roots into file URLs, and gathers into one set the folder
 * paths whose sizes the walk keeps: roots, catalogue locations, category paths and the given
 * application paths.
 */
#include "scan/ScanRoots.h"

#include "base/PathText.h"
#include "scan/Catalogue.h"

namespace spanwell {

std::vector<FileURL> scanRoots(const Layout& layout) {
    std::vector<FileURL> roots;
    for (auto& path : layout.existingScanRoots()) roots.emplace_back(std::move(path));
    return roots;
}

std::unordered_set<std::string> sizeIndexPaths(const Layout& layout, std::unordered_set<std::string> applicationPaths) {
    std::unordered_set<std::string> paths;
    // Index keys carry no trailing "/" (except "/" itself).
    for (const FileURL& root : scanRoots(layout)) paths.insert(withoutOneTrailingSlash(root.path));
    // merge moves only paths not already in the set; duplicates stay behind in the temporary
    // source and are dropped with it.
    paths.merge(catalogueLocations(layout));
    for (auto& path : layout.categoryPaths()) paths.insert(std::move(path));
    paths.merge(applicationPaths);
    return paths;
}

}  // namespace spanwell
