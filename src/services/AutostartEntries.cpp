/*
 * Lists the XDG autostart entries of the layout's login-item folders and switches one on or off
 * for the current user. Listing walks the folders in order and skips any id already seen, so the
 * first folder holding an id decides it; an entry from the user's folder is flagged when a
 * readable system file shares its id. Listing and switching both reach the user's folder through
 * openUserFolder, which accepts a link only to a folder the user owns. Switching edits the user's
 * copy, or else a copy of the first readable system entry, and writes it atomically, or deletes
 * the user's copy so an enabled system entry applies again.
 */
#include "services/AutostartEntries.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <optional>
#include <map>

#include "platform/AtomicFile.h"
#include "platform/DesktopEntry.h"
#include "platform/FileDescriptor.h"
#include "platform/FolderNames.h"
#include "platform/Paths.h"
#include "base/TextPieces.h"

namespace spanwell {

namespace {

// Autostart entries are a few hundred bytes; anything this large is not one.
constexpr size_t maxEntryBytes = 1 << 20;
constexpr std::string_view suffix = ".desktop";
constexpr std::string_view group = desktopEntryGroup;

// The size test refuses a bare ".desktop", a leading dot refuses hidden files, and refusing '/'
// and NUL keeps a joined path inside its folder: "a.desktop" passes, ".desktop" and "x/a.desktop"
// fail.
bool isDesktopFileId(std::string_view id) {
    return id.size() > suffix.size() && id.ends_with(suffix) && id.front() != '.' &&
           id.find_first_of(std::string_view("/\0", 2)) == std::string_view::npos;
}

// A text that parses but has no [Desktop Entry] group is treated like an unreadable file.
std::optional<DesktopEntryFile> parsedEntry(const std::string& text) {
    auto file = DesktopEntryFile::parse(text);
    if (!file || !file->hasGroup(group)) return {};
    return file;
}

std::optional<DesktopEntryFile> loadEntry(const std::string& path) {
    auto text = readWholeFile(path, maxEntryBytes, FinalLink::follow);
    if (!text) return {};
    return parsedEntry(*text);
}

// An absent list (the key is missing) matches no desktop.
bool names(const std::optional<std::vector<std::string>>& list, const std::string& desktop) {
    return list && std::find(list->begin(), list->end(), desktop) != list->end();
}

// The first desktop named by either list decides: with desktops {"ubuntu", "GNOME"},
// OnlyShowIn=GNOME and NotShowIn=ubuntu, "ubuntu" is checked first and the entry is not shown.
// When no desktop is named, any OnlyShowIn list rules the entry out.
bool showsIn(const DesktopEntryFile& file, const std::vector<std::string>& desktops) {
    if (desktops.empty()) return true;
    auto only = file.stringList(group, "OnlyShowIn");
    auto never = file.stringList(group, "NotShowIn");
    for (const auto& desktop : desktops) {
        if (names(only, desktop)) return true;
        if (names(never, desktop)) return false;
    }
    return !only;
}

bool isEnabled(const DesktopEntryFile& file, const std::vector<std::string>& desktops) {
    // Comparing with true and false makes a missing or unparsable key count as enabled.
    return file.boolean(group, "Hidden") != true && file.boolean(group, "X-GNOME-Autostart-enabled") != false &&
           showsIn(file, desktops);
}

// The user's autostart folder as listing and switching both take it: the
// folder itself, or the folder a symbolic link there leads to when the user
// owns that folder. Anything else is refused: a link to someone else's
// folder, to nothing or to a file is not the user's to list or write into.
struct UserFolder {
    enum State { missing, usable, refused } state = refused;
    UniqueFd fd;  // open for listing when usable
};

UserFolder openUserFolder(const std::string& path) {
    struct stat here;
    // lstat tells whether the path itself is a link; ENOENT gives missing, which switching may
    // create, and any other error refuses.
    if (::lstat(path.c_str(), &here) != 0) return {errno == ENOENT ? UserFolder::missing : UserFolder::refused, {}};
    UniqueFd fd(::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    struct stat folder;
    // A default UserFolder is refused and holds no descriptor.
    if (!fd || ::fstat(fd.get(), &folder) != 0) return {};
    // Only a link needs its target's owner checked; a plain folder is accepted as it is.
    if (S_ISLNK(here.st_mode) && folder.st_uid != ::geteuid()) return {};
    return {UserFolder::usable, std::move(fd)};
}

std::vector<std::string> entryNames(const LoginItemFolder& folder) {
    if (!folder.isUserScoped) return visibleEntryNames(folder.path);
    UserFolder user = openUserFolder(folder.path);
    return user.state == UserFolder::usable ? visibleEntryNames(user.fd.get()) : std::vector<std::string>{};
}

}  // namespace

std::vector<std::string> currentDesktopNames() {
    const char* value = std::getenv("XDG_CURRENT_DESKTOP");
    std::vector<std::string> desktops;
    // Empty pieces are dropped: "GNOME::ubuntu" gives {"GNOME", "ubuntu"}.
    for (std::string_view name : splitDroppingEmpty(value ? value : "", ':')) desktops.emplace_back(name);
    return desktops;
}

std::vector<AutostartEntry> readAutostartEntries(const Layout& layout, const std::vector<std::string>& desktops) {
    std::vector<AutostartEntry> entries;
    // The index lets a later duplicate mark the earlier entry it is hidden by.
    std::map<std::string, size_t> seen;  // id → its entry
    for (const auto& folder : layout.loginItemFolders) {
        for (auto& name : entryNames(folder)) {
            if (!isDesktopFileId(name)) continue;
            if (auto earlier = seen.find(name); earlier != seen.end()) {
                // A system entry that the user's file of the same id hides.
                AutostartEntry& hiding = entries[earlier->second];
                // Only a user entry over a loadable system file counts as an override; an
                // unreadable system duplicate sets nothing.
                if (hiding.isUserScoped && !folder.isUserScoped && loadEntry(folder.path + "/" + name))
                    hiding.overridesSystemEntry = true;
                continue;
            }
            std::string path = folder.path + "/" + name;
            auto file = loadEntry(path);
            // An unreadable file is not recorded in seen, so the same id in a later folder can
            // still supply the entry.
            if (!file) continue;
            seen.emplace(name, entries.size());
            AutostartEntry entry;
            entry.id = std::move(name);
            entry.path = std::move(path);
            entry.isUserScoped = folder.isUserScoped;
            entry.name = file->string(group, "Name").value_or("");
            entry.exec = file->string(group, "Exec").value_or("");
            entry.execArguments = splitExecLine(entry.exec).value_or(std::vector<std::string>{});
            entry.runsAtLoad = file->string(group, "Type") == "Application" && !entry.execArguments.empty();
            entry.isEnabled = isEnabled(*file, desktops);
            entries.push_back(std::move(entry));
        }
    }
    return entries;
}

bool setAutostartEntryEnabled(const Layout& layout, const std::vector<std::string>& desktops, bool enabled,
                              const std::string& id) {
    if (!isDesktopFileId(id)) return false;
    const auto& folders = layout.loginItemFolders;
    auto userFolder = std::find_if(folders.begin(), folders.end(), [](const auto& f) { return f.isUserScoped; });
    if (userFolder == folders.end()) return false;
    // A refused folder stops here; a missing one goes on and is created just before writing.
    const UserFolder::State state = openUserFolder(userFolder->path).state;
    if (state == UserFolder::refused) return false;
    const std::string target = userFolder->path + "/" + id;

    std::optional<DesktopEntryFile> system;
    for (const auto& folder : folders)
        if (!folder.isUserScoped && (system = loadEntry(folder.path + "/" + id))) break;

    std::optional<DesktopEntryFile> file;
    bool hasUserFile = false;
    // errno is cleared so that only ENOENT left by this read means there is no user file; any
    // other failure returns false.
    errno = 0;
    if (auto text = readWholeFile(target, maxEntryBytes, FinalLink::follow)) {
        // A user file that cannot be read back is never replaced.
        file = parsedEntry(*text);
        if (!file) return false;
        hasUserFile = true;
    } else if (errno != ENOENT) {
        return false;
    } else {
        file = system;
        if (!file) return false;
    }

    // Already in the asked state: nothing is written.
    if (isEnabled(*file, desktops) == enabled) return true;
    if (enabled && hasUserFile && system && isEnabled(*system, desktops)) {
        // The user's file turns a system entry off for this user: without it, that entry starts again.
        UserFolder user = openUserFolder(userFolder->path);
        // The folder is reopened and the file unlinked relative to it, so only the entry in that
        // folder goes.
        return user.state == UserFolder::usable && ::unlinkat(user.fd.get(), id.c_str(), 0) == 0;
    }
    if (enabled) {
        // Enabling cannot overrule OnlyShowIn or NotShowIn, so such an entry is refused rather
        // than written.
        if (!showsIn(*file, desktops)) return false;
        if (file->boolean(group, "Hidden") == true) file->setRawValue(group, "Hidden", "false");
        if (file->boolean(group, "X-GNOME-Autostart-enabled") == false)
            file->setRawValue(group, "X-GNOME-Autostart-enabled", "true");
    } else {
        // Disabling sets only Hidden; X-GNOME-Autostart-enabled is left as it is.
        file->setRawValue(group, "Hidden", "true");
    }
    // The folder is created with mode 0700 only when it was missing.
    if (state == UserFolder::missing) makeFolders(userFolder->path, 0700);
    return writeFileAtomically(target, file->text());
}

}  // namespace spanwell
