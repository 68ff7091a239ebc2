#include "scan/ScanRoots.h"

#include "scan/Catalogue.h"
#include "services/AppSupportIndex.h"

namespace spanwell {

std::vector<FileURL> scanRoots(const Layout& layout) {
    std::vector<FileURL> roots;
    for (auto& path : layout.existingScanRoots()) roots.emplace_back(std::move(path));
    return roots;
}

std::unordered_set<std::string> sizeIndexPaths(const Layout& layout) {
    std::unordered_set<std::string> paths;
    for (const FileURL& root : scanRoots(layout)) {
        std::string path = root.path;
        // Index keys carry no trailing "/" (except "/" itself).
        if (path.size() > 1 && path.back() == '/') path.pop_back();
        paths.insert(std::move(path));
    }
    paths.merge(catalogueLocations(layout));
    for (auto& path : layout.categoryPaths()) paths.insert(std::move(path));
    paths.merge(appSupportIndexPaths(layout));
    return paths;
}

}  // namespace spanwell
