#include "scan/ExcludedPaths.h"

#include <algorithm>
#include <vector>

#include "base/PathText.h"

namespace spanwell {

namespace {

constexpr std::string_view excludedPathsKey = "excludedPaths";

}  // namespace

PathSet loadExcludedPaths(const Settings& settings, const std::string& home) {
    PathSet excluded;
    for (const std::string& entry : settings.read<std::vector<std::string>>(excludedPathsKey).value)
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
    auto entries = settings.read<std::vector<std::string>>(excludedPathsKey).value;
    std::erase(entries, path);
    settings.set(excludedPathsKey, std::move(entries));
}

}  // namespace spanwell
