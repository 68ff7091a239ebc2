/*
 * Decides whether an application id belongs to the application alone. isInstalledProgram looks for
 * an executable or a desktop entry of that name outside the application's own launchers.
 * soleOwnerId also requires that no other listed application shares the id.
 */
#include "services/AppPlaceOwnership.h"

#include <sys/stat.h>

#include <algorithm>

#include "base/PathText.h"

namespace spanwell {

namespace {

// stat follows links, so a link to an executable counts as one.
bool isExecutableFile(const std::string& path) {
    struct stat info;
    return ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode) && (info.st_mode & 0111) != 0;
}

bool isRegularFile(const std::string& path) {
    struct stat info;
    return ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

}  // namespace

bool isInstalledProgram(std::string_view id, const Layout& layout, const std::vector<std::string>& ownEntries) {
    // An id that isValidAppId rejects is never reported as an installed program.
    if (!isValidAppId(id)) return false;
    const std::string entry = std::string(id) + ".desktop";
    const auto otherProgramsEntry = [&](const std::string& folder) {
        const std::string path = childPath(folder, entry);
        // An entry is excused only when ownEntries holds exactly this path string; the same file
        // spelt differently still counts as another program's.
        return isRegularFile(path) && std::find(ownEntries.begin(), ownEntries.end(), path) == ownEntries.end();
    };
    return std::any_of(layout.executableFolders.begin(), layout.executableFolders.end(),
                       [&](const std::string& folder) { return isExecutableFile(childPath(folder, id)); }) ||
           std::any_of(layout.desktopEntryFolders.begin(), layout.desktopEntryFolders.end(), otherProgramsEntry);
}

std::string soleOwnerId(const std::string& path, const AppIdentity& identity, const std::vector<ListedApp>& listed,
                        const Layout& layout, const std::vector<std::string>& ownEntries) {
    const std::string& id = identity.id;
    if (!isValidAppId(id)) return {};
    const std::string self = trimTrailingSlashes(path);
    const bool shared = std::any_of(listed.begin(), listed.end(), [&](const ListedApp& other) {
        // The application's own listing, compared with trailing slashes trimmed, does not count as
        // sharing.
        return other.identity.id == id && trimTrailingSlashes(other.path) != self;
    });
    if (shared || isInstalledProgram(id, layout, ownEntries)) return {};
    return id;
}

}  // namespace spanwell
