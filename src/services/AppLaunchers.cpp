/*
 * Finds the user's own desktop entries that start an application by its absolute path.
 * readUserLaunchers reads the first desktop-entry folder in name order. It keeps regular
 * Application entries not activated over D-Bus, and records the program of the main entry and of
 * each action. launchersOf then keeps those whose every program is the application or lies inside
 * it. It compares paths first as written, then after resolving links on both sides.
 */
#include "services/AppLaunchers.h"

#include <sys/stat.h>

#include <algorithm>
#include <optional>

#include "base/PathText.h"
#include "platform/AtomicFile.h"
#include "platform/DesktopEntry.h"
#include "platform/FolderNames.h"
#include "platform/Paths.h"

namespace spanwell {

namespace {

constexpr size_t maxEntryBytes = 1 << 20;

// The program the Exec value of `group` starts, when it gives one by an
// absolute path.
std::optional<std::string> absoluteProgram(const DesktopEntryFile& file, const std::string& group) {
    const std::optional<std::string> exec = file.string(group, "Exec");
    if (!exec) return std::nullopt;
    const std::optional<std::vector<std::string>> arguments = splitExecLine(*exec);
    // Only the first argument is taken as the program, so a bare command such as "env" gives
    // nothing.
    if (!arguments || arguments->empty() || !arguments->front().starts_with('/')) return std::nullopt;
    return arguments->front();
}

std::optional<UserLauncher> readLauncher(const std::string& path) {
    // A link is not the user's own entry: removing it would leave what it names.
    struct stat info;
    // FinalLink::refuse makes a link read as nothing. info receives the file's stat, which gives
    // its allocated size below.
    const std::optional<std::string> text = readWholeFile(path, maxEntryBytes, FinalLink::refuse, &info);
    const std::optional<DesktopEntryFile> file = text ? DesktopEntryFile::parse(*text) : std::nullopt;
    if (!file || file->string(desktopEntryGroup, "Type") != "Application" ||
        file->boolean(desktopEntryGroup, "DBusActivatable").value_or(false))
        return std::nullopt;
    // st_blocks counts 512-byte units, so 8 blocks give 4096 bytes; the factor is widened to 64
    // bits before the multiply.
    UserLauncher launcher{path, {}, 512 * static_cast<int64_t>(info.st_blocks)};
    std::vector<std::string> groups{std::string(desktopEntryGroup)};
    // Empty action names are skipped; each other name selects the group "Desktop Action <name>".
    for (const std::string& action : file->stringList(desktopEntryGroup, "Actions").value_or(std::vector<std::string>{}))
        if (!action.empty()) groups.push_back("Desktop Action " + action);
    for (const std::string& group : groups) {
        std::optional<std::string> program = absoluteProgram(*file, group);
        // A command that names no program by its path could start anything.
        if (!program) return std::nullopt;
        launcher.programs.push_back(std::move(*program));
    }
    return launcher;
}

bool isFolder(const std::string& path) {
    struct stat info;
    return ::lstat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

// Whether `program` is the application (or, for a folder, lies in it).
bool startsApp(const std::string& program, const std::string& app, bool isDirectory) {
    return program == app || (isDirectory && isStrictlyWithin(program, app));
}

}  // namespace

std::vector<UserLauncher> readUserLaunchers(const Layout& layout) {
    std::vector<UserLauncher> launchers;
    // Only the first desktop-entry folder holds the user's own entries; a layout without such a
    // folder has no launchers.
    if (layout.desktopEntryFolders.empty()) return launchers;
    const std::string& folder = layout.desktopEntryFolders.front();
    std::vector<std::string> names = visibleEntryNames(folder);
    std::sort(names.begin(), names.end());
    for (const std::string& name : names) {
        if (!name.ends_with(".desktop")) continue;
        if (std::optional<UserLauncher> launcher = readLauncher(childPath(folder, name)))
            launchers.push_back(std::move(*launcher));
    }
    return launchers;
}

std::vector<UserLauncher> launchersOf(const std::string& appPath, const std::vector<UserLauncher>& launchers) {
    std::vector<UserLauncher> own;
    // Skips the stat and path resolution when there is nothing to match.
    if (launchers.empty()) return own;
    const std::string app = trimTrailingSlashes(appPath);
    const bool isDirectory = isFolder(app);
    // When the app path cannot be resolved, it is compared as written.
    const std::string resolvedApp = resolvedPath(app).value_or(app);
    for (const UserLauncher& launcher : launchers) {
        // Launchers from readLauncher always hold at least the main entry's program, so all_of
        // never passes on an empty list for them.
        const bool startsOnlyApp =
            std::all_of(launcher.programs.begin(), launcher.programs.end(), [&](const std::string& program) {
                if (startsApp(program, app, isDirectory)) return true;
                const std::optional<std::string> resolved = resolvedPath(program);
                // A program that cannot be resolved matches only as written.
                return resolved && startsApp(*resolved, resolvedApp, isDirectory);
            });
        if (startsOnlyApp) own.push_back(launcher);
    }
    return own;
}

}  // namespace spanwell
