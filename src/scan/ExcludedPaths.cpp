/*
 * Turns the stored exclusion list into the expanded set a walk tests against, and changes that
 * list. Additions go through withExcludedPathsAdded, so the list is sorted and written back only
 * when something new was added. A removal always writes back. Stored entries keep their "~" form;
 * only loadExcludedPaths expands them.
 */
#include "scan/ExcludedPaths.h"

#include <algorithm>
#include <vector>

#include "base/PathText.h"
#include "model/UserSettings.h"

namespace spanwell {

PathSet loadExcludedPaths(const Settings& settings, const std::string& home) {
    PathSet excluded;
    for (const std::string& entry : storedExcludedPaths(settings))
        excluded.insert(withoutOneTrailingSlash(expandTilde(entry, home)));
    return excluded;
}

// A path is left out only when two things hold: some excluded folder holds it, and that folder
// lies within at least one root, as isWithin judges both. For example, an exclusion "/" with the
// single root "/home/u" fails the second test, so it excludes nothing.
bool isExcludedFromWalk(std::string_view path, const PathSet& excluded, const std::vector<std::string>& roots) {
    return std::any_of(excluded.begin(), excluded.end(), [&](const std::string& folder) {
        return isWithin(path, folder) &&
               std::any_of(roots.begin(), roots.end(), [&](const std::string& root) { return isWithin(folder, root); });
    });
}

std::vector<std::string> storedExcludedPaths(const Settings& settings) { return settings.get(setting::excludedPaths); }

std::optional<std::vector<std::string>> withExcludedPathsAdded(std::vector<std::string> stored,
                                                               const std::vector<std::string>& chosen) {
    bool added = false;
    for (const std::string& path : chosen) {
        // An entry already in the list is skipped. So is a folder repeated within `chosen`: its
        // second copy finds the first one just appended.
        if (std::find(stored.begin(), stored.end(), path) != stored.end()) continue;
        stored.push_back(path);
        added = true;
    }
    // Returning nothing here lets addExcludedPaths skip the write, so an unchanged list keeps its
    // stored order.
    if (!added) return std::nullopt;
    // Byte order of UTF-8 is code-point order.
    std::sort(stored.begin(), stored.end());
    return stored;
}

bool addExcludedPaths(Settings& settings, const std::vector<std::string>& chosen) {
    std::optional<std::vector<std::string>> updated = withExcludedPathsAdded(storedExcludedPaths(settings), chosen);
    if (!updated) return false;
    settings.put(setting::excludedPaths, std::move(*updated));
    return true;
}

void removeExcludedPath(Settings& settings, const std::string& path) {
    std::vector<std::string> entries = storedExcludedPaths(settings);
    // Matching is on the stored text, so "~/x" and its expanded form are different entries; every
    // equal copy is removed.
    std::erase(entries, path);
    settings.put(setting::excludedPaths, std::move(entries));
}

}  // namespace spanwell
