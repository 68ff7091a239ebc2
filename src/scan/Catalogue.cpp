#include "scan/Catalogue.h"

namespace spanwell {

std::unordered_set<std::string> catalogueLocations(const Layout& layout) {
    std::unordered_set<std::string> paths;
    for (const auto& row : layout.catalogue) paths.insert(row.paths.begin(), row.paths.end());
    return paths;
}

}  // namespace spanwell
