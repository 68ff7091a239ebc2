/*
 * Finds an application's icon through desktop entries. appIconName walks each layout folder with
 * searchFolder, which reads a folder's .desktop files in sorted name order, keeps Application
 * entries, and returns the Icon of the first whose TryExec or Exec arguments name the application.
 * A folder's own files are searched before its subfolders, down to maxDepth. A folder application
 * with no match falls back to ownEntryIcon, which looks only at the entries at the application's
 * own top.
 */
#include "services/AppIconName.h"

#include <sys/stat.h>

#include <algorithm>
#include <vector>

#include "base/PathText.h"
#include "platform/AtomicFile.h"
#include "platform/DesktopEntry.h"
#include "platform/FolderNames.h"
#include "services/InstalledApps.h"

namespace spanwell {

namespace {

// The size cap handed to readWholeFile for each entry.
constexpr size_t maxEntryBytes = 1 << 20;
// Vendor subfolders of an applications folder nest a level or two at most.
constexpr int maxDepth = 3;

// lstat, so a link to a folder is not a folder: the searches never list through a link.
bool isFolder(const std::string& path) {
    struct stat info;
    return ::lstat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

bool isRegularFile(const std::string& path) {
    struct stat info;
    return ::lstat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

// Follows a final link when reading, so linked entries still count. Gives nothing for an
// unreadable or unparsable entry, or one whose Type is not Application.
std::optional<DesktopEntryFile> applicationEntry(const std::string& path) {
    auto text = readWholeFile(path, maxEntryBytes, FinalLink::follow);
    if (!text) return {};
    auto file = DesktopEntryFile::parse(*text);
    if (!file || file->string(desktopEntryGroup, "Type") != "Application") return {};
    return file;
}

std::optional<std::string> iconOf(const DesktopEntryFile& file) {
    auto icon = file.string(desktopEntryGroup, "Icon");
    if (!icon || icon->empty()) return {};
    return icon;
}

// TryExec is tried first; otherwise any Exec argument that names the app matches. An Exec line
// that fails to split counts as having no arguments.
bool entryRuns(const DesktopEntryFile& file, const std::string& appPath, bool isDirectory) {
    if (auto tryExec = file.string(desktopEntryGroup, "TryExec");
        tryExec && argumentNamesApp(*tryExec, appPath, isDirectory))
        return true;
    auto exec = file.string(desktopEntryGroup, "Exec");
    if (!exec) return false;
    const auto arguments = splitExecLine(*exec).value_or(std::vector<std::string>{});
    return std::any_of(arguments.begin(), arguments.end(), [&](const std::string& argument) {
        return argumentNamesApp(argument, appPath, isDirectory);
    });
}

std::vector<std::string> sortedNames(const std::string& folder) {
    std::vector<std::string> names = visibleEntryNames(folder);
    std::sort(names.begin(), names.end());
    return names;
}

// depth is 1 for a layout folder. With maxDepth 3, files in folder, folder/a and folder/a/b are
// read, but nothing below folder/a/b.
std::optional<std::string> searchFolder(const std::string& folder, const std::string& appPath, bool isDirectory,
                                        int depth) {
    const std::vector<std::string> names = sortedNames(folder);
    std::vector<std::string> subfolders;
    for (const std::string& name : names) {
        const std::string path = childPath(folder, name);
        if (isFolder(path)) {
            subfolders.push_back(path);
            continue;
        }
        if (!name.ends_with(".desktop")) continue;
        auto file = applicationEntry(path);
        // An entry that runs the app but has no Icon does not stop the search, so a later entry
        // may still supply one.
        if (file && entryRuns(*file, appPath, isDirectory))
            if (auto icon = iconOf(*file)) return icon;
    }
    if (depth >= maxDepth) return {};
    for (const std::string& subfolder : subfolders)
        if (auto icon = searchFolder(subfolder, appPath, isDirectory, depth + 1)) return icon;
    return {};
}

// The entry a self-contained application folder carries at its top.
std::optional<std::string> ownEntryIcon(const std::string& appFolder) {
    for (const std::string& name : sortedNames(appFolder)) {
        if (!name.ends_with(".desktop")) continue;
        auto file = applicationEntry(childPath(appFolder, name));
        auto icon = file ? iconOf(*file) : std::nullopt;
        if (!icon) continue;
        // A bare icon name is first looked up as a file at the folder's top, trying .svg, .png and
        // .xpm in that order. A value holding '/' is returned unchanged. Entries here are not
        // checked against the app.
        if (icon->find('/') == std::string::npos)
            for (const char* extension : {".svg", ".png", ".xpm"})
                if (std::string iconFile = childPath(appFolder, *icon + extension); isRegularFile(iconFile))
                    return iconFile;
        return icon;
    }
    return {};
}

}  // namespace

std::optional<std::string> appIconName(const std::string& appPath, const Layout& layout) {
    // Trailing slashes are trimmed so the path can equal the path an entry names.
    const std::string path = trimTrailingSlashes(appPath);
    const bool isDirectory = isFolder(path);
    for (const std::string& folder : layout.desktopEntryFolders)
        if (isFolder(folder))
            if (auto icon = searchFolder(folder, path, isDirectory, 1)) return icon;
    if (isDirectory) return ownEntryIcon(path);
    return {};
}

}  // namespace spanwell
