/*
 * Works out the user's home folder and the application's data and config folders, and creates
 * folders with an exact mode. homeDirectory prefers an absolute $HOME, falls back to the password
 * database entry of the real user id, then resolves links and trims trailing slashes.
 * applicationFolder builds on an absolute XDG variable or on that home, then appends
 * ownFolderName. Nothing is cached, so every call reads the environment again.
 */
#include "platform/Paths.h"

#include "base/PathText.h"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <memory>
#include <vector>

namespace spanwell {

namespace {

// An environment value only counts when it is an absolute path; a relative
// one would depend on the current folder.
const char* absoluteEnvironmentPath(const char* name) {
    const char* value = std::getenv(name);
    return value && value[0] == '/' ? value : nullptr;
}

std::string passwordDatabaseHome() {
    long suggested = sysconf(_SC_GETPW_R_SIZE_MAX);
    std::vector<char> buffer(suggested > 0 ? static_cast<size_t>(suggested) : 16384);
    passwd entry{};
    passwd* found = nullptr;
    // getpwuid_r reports ERANGE while the buffer is too small, so the buffer doubles (16384,
    // 32768, …) and stops growing once it reaches 1 MiB.
    while (getpwuid_r(getuid(), &entry, buffer.data(), buffer.size(), &found) == ERANGE &&
           buffer.size() < (1u << 20))
        buffer.resize(buffer.size() * 2);
    if (found && found->pw_dir && found->pw_dir[0] == '/') return found->pw_dir;
    // No entry, or a relative home in it, falls back to "/".
    return "/";
}

std::string applicationFolder(const char* variable, const char* defaultBelowHome, bool make) {
    const char* base = absoluteEnvironmentPath(variable);
    std::string folder = base ? trimTrailingSlashes(base) : homeDirectory();
    // Clearing "/" keeps the path from starting with "//": a home of "/" gives
    // "/.local/share/Ostrel".
    if (folder == "/") folder.clear();
    // The default part is added only without the variable: XDG_DATA_HOME="/x/" gives "/x/Ostrel".
    if (!base) folder += defaultBelowHome;
    folder = childPath(folder, ownFolderName);
    if (make) makeFolders(folder, 0700);
    return folder;
}

}  // namespace

std::optional<std::string> resolvedPath(const std::string& path) {
    std::unique_ptr<char, decltype(&std::free)> resolved(realpath(path.c_str(), nullptr), &std::free);
    if (!resolved) return std::nullopt;
    return std::string(resolved.get());
}

void makeFolders(const std::string& path, mode_t mode) {
    // The search starts after the leading "/", so "/a/b" makes "/a", then "/a/b", the npos prefix
    // being the whole path.
    for (size_t slash = path.find('/', 1);; slash = path.find('/', slash + 1)) {
        std::string prefix = path.substr(0, slash);
        // chmod only after a successful mkdir, so the umask is overridden and existing folders
        // keep their mode.
        if (mkdir(prefix.c_str(), mode) == 0) chmod(prefix.c_str(), mode);
        if (slash == std::string::npos) return;
    }
}

std::string homeDirectory() {
    const char* home = absoluteEnvironmentPath("HOME");
    std::string path = home ? home : passwordDatabaseHome();
    // When realpath fails, the unresolved path is kept.
    return trimTrailingSlashes(resolvedPath(path).value_or(path));
}

std::string dataDirectory() { return applicationFolder("XDG_DATA_HOME", "/.local/share", false); }

std::string makeDataDirectory() { return applicationFolder("XDG_DATA_HOME", "/.local/share", true); }

std::string configDirectory() { return applicationFolder("XDG_CONFIG_HOME", "/.config", false); }

}  // namespace spanwell
