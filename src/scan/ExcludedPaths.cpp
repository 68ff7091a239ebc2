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

void removeExcludedPath(Settings& settings, const std::string& path) {
    auto entries = settings.read<std::vector<std::string>>(excludedPathsKey).value;
    std::erase(entries, path);
    settings.set(excludedPathsKey, std::move(entries));
}

}  // namespace spanwell
