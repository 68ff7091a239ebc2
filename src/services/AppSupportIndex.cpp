/*
 * Collects each listed application's path and each support place its id maps to under the layout
 * into one set, for quick membership tests. An id for which appPlace gives nothing adds only the
 * application's path.
 */
#include "services/AppSupportIndex.h"

#include "services/AppIdentity.h"

namespace spanwell {

std::unordered_set<std::string> appSupportIndexPaths(const Layout& layout) {
    std::unordered_set<std::string> paths;
    for (const ListedApp& app : listInstalledApps(layout)) {
        paths.insert(app.path);
        for (const auto& place : layout.appSupportPaths)
            if (auto path = layout.appPlace(place, app.identity.id)) paths.insert(std::move(*path));
    }
    return paths;
}

}  // namespace spanwell
