#include "scan/ExcludedPaths.h"

#include <algorithm>
#include <vector>

#include "base/PathText.h"
#include "model/UserSettings.h"

namespace spanwell {

PathSet loadExcludedPaths(const Settings& settings, const std::string& home) {
    PathSet excluded;
    for (const std::string& entry : settings.get(setting::excludedPaths))
        excluded.insert(withoutOneTrailingSlash(expandTilde(entry, home)));
    return excluded;
}

bool isExcludedFromWalk(std::string_view path, const PathSet& excluded, const std::vector<std::string>& roots) {
    return std::any_of(excluded.begin(), excluded.end(), [&](const std::string& folder) {
        return isWithin(path, folder) &&
               std::any_of(roots.begin(), roots.end(), [&](const std::string& root) { return isWithin(folder, root); });
    });
}

void removeExcludedPath(Settings& settings, const std::string& path) {
    std::vector<std::string> entries = settings.get(setting::excludedPaths);
    std::erase(entries, path);
    settings.put(setting::excludedPaths, std::move(entries));
}

}  // namespace spanwell
