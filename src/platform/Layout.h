#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

// GNU dialects predefine `linux` as a macro, which would break Layout::linux.
#if defined(linux)
#error "Build in ISO C++ mode (CMAKE_CXX_EXTENSIONS OFF): GNU mode defines 'linux' as a macro."
#endif

namespace spanwell {

enum class LayoutKind { mac, linux };

// One folder whose measured size counts toward a storage category, less the
// folders inside it that belong elsewhere: bytes = max(0, size(path) − Σ size(minus)).
// `minus` holds the outermost folders inside `path` that another category (or
// no category, like a home folder that lies inside a system folder) owns;
// nested folders of the same category are merged into the outer term.
struct CategoryTerm {
    std::string path;
    std::vector<std::string> minus;

    friend bool operator==(const CategoryTerm&, const CategoryTerm&) = default;
};

// A storage-category row: its name (the English text, a localization key),
// the text value of its colour ("orange", as CategoryColor spells it) and the
// folders whose bytes it claims. No byte lies in two rows' terms.
struct LayoutCategory {
    std::string name;
    std::string colorName;
    std::vector<CategoryTerm> terms;

    friend bool operator==(const LayoutCategory&, const LayoutCategory&) = default;
};

// A row of the cleanable-locations catalogue. A row with no place on this
// system has no paths.
struct CatalogueRow {
    std::string name;
    std::vector<std::string> paths;
    std::string cost;

    friend bool operator==(const CatalogueRow&, const CatalogueRow&) = default;
};

struct LoginItemFolder {
    std::string path;
    bool isUserScoped = false;

    friend bool operator==(const LoginItemFolder&, const LoginItemFolder&) = default;
};

// The characters an application id may hold: ASCII letters, digits, ".", "-" and "_".
bool isAppIdCharacter(char c);

// True for an application id that can name a place of its own: only
// isAppIdCharacter characters, and neither empty, "." nor "..".
bool isValidAppId(std::string_view id);

// A place named after an application's id: prefix + id + suffix.
struct AppIdPath {
    std::string prefix;
    std::string suffix;

    // Nothing for an id that isValidAppId refuses: ids come from files the
    // application ships, and a place built from "..", "" or "a/../b" would
    // name the folder itself or one outside it.
    std::optional<std::string> forId(std::string_view id) const;

    friend bool operator==(const AppIdPath&, const AppIdPath&) = default;
};

// System tools run by path; an empty text means the layout has no such tool.
struct LayoutTools {
    std::string launchctl;
    std::string systemProfiler;
    std::string tmutil;
    std::string smartctl;

    friend bool operator==(const LayoutTools&, const LayoutTools&) = default;
};

// The variables of the environment that the linux layout reads, as the
// environment gives them: the XDG base folders and the command search path.
// An empty or relative value (or list entry) counts as unset.
struct XdgEnvironment {
    std::string configHome;  // $XDG_CONFIG_HOME, else ~/.config
    std::string dataHome;    // $XDG_DATA_HOME, else ~/.local/share
    std::string cacheHome;   // $XDG_CACHE_HOME, else ~/.cache
    std::string configDirs;  // $XDG_CONFIG_DIRS, ":"-separated, else /etc/xdg
    std::string dataDirs;    // $XDG_DATA_DIRS, ":"-separated, else /usr/local/share:/usr/share
    std::string path;        // $PATH, ":"-separated, else /usr/local/bin:/usr/bin:/bin
};

// Every operating-system path the engine uses. Paths are absolute texts with
// "~" expanded and no trailing "/". System paths (those not derived from the
// home folder or the XDG variables) carry the `root` prefix.
struct Layout {
    LayoutKind kind = LayoutKind::linux;
    std::string home;  // no trailing "/"
    std::string root;  // prefixed to system paths; empty for none

    // Folders a full scan walks, in order, before the existence test.
    std::vector<std::string> scanRoots;
    // The storage-category rows in table order (the "Other" row is not here:
    // it is whatever the total leaves over).
    std::vector<LayoutCategory> categories;
    // The cleanable-locations catalogue, rows and paths in order.
    std::vector<CatalogueRow> catalogue;
    // The user's Trash folder: measured, emptied, and the "Trash" category and row.
    std::string trashFolder;
    // The folders of the user's own data and settings ($XDG_DATA_HOME and
    // $XDG_CONFIG_HOME on Linux, Spanwell's own among them): never removed
    // whole, and what they hold is kept, whatever cache place a setting
    // makes of them.
    std::string dataHome;
    std::string configHome;
    // Folders whose direct entries are the installed applications, in order.
    std::vector<std::string> applicationFolders;
    // Per-application support places whose sizes add up to an app's support bytes.
    std::vector<AppIdPath> appSupportPaths;
    // Per-application leftovers, in the order they are listed after the app itself.
    std::vector<AppIdPath> appLeftoverPaths;
    // Folders and files the desktop and many programs share (keyrings,
    // autostart entries, menus, icons, fonts, the Trash, the desktop's own
    // settings) and Spanwell's own: never an application's support or
    // leftover place, whatever its id (see appPlace).
    std::vector<std::string> sharedPlaces;
    // Where programs installed by other means are found, so that the places
    // named after an application's id are not taken for its own while one of
    // them goes by that id: the command search path, and the folders of
    // desktop entries (the XDG "applications" folders, the user's own
    // first). Empty on mac.
    std::vector<std::string> executableFolders;
    std::vector<std::string> desktopEntryFolders;
    // Login-item folders, in search order, with their scope.
    std::vector<LoginItemFolder> loginItemFolders;
    // The home folders the duplicate finder searches, in order.
    std::vector<std::string> duplicateSearchFolders;
    // The URL path reported for the boot volume.
    std::string bootVolume;
    LayoutTools tools;

    // The tables of the other desktop platform, which tests of the shared rules use.
    static Layout mac(const std::string& home, const std::string& root);
    // The default layout; reads the XDG user folders from the config folder.
    static Layout linux(const std::string& home, const std::string& root, const XdgEnvironment& xdg = {});
    // SPANWELL_LAYOUT ("mac", else linux), SPANWELL_ROOT and the XDG variables.
    static Layout fromEnvironment(const std::string& home);
    // fromEnvironment() for the current user's home folder, read anew at each call.
    static Layout current();

    // `path` (absolute) below the root prefix.
    std::string systemPath(std::string_view path) const;

    // The place `place` names for the application `id`; nothing for an id it
    // refuses, and for a place that is, lies in or holds one of the shared
    // places, or is or holds the home folder.
    std::optional<std::string> appPlace(const AppIdPath& place, std::string_view id) const;

    // Every folder the categories read a size for (terms and their minus
    // folders), in table order, each once.
    std::vector<std::string> categoryPaths() const;
    // Every catalogue path, in table order, each once.
    std::vector<std::string> cataloguePaths() const;

    // The scan roots that exist, without those that are (after resolving
    // links) the same as or inside another one, or the same folder as an
    // earlier one (a bind mount of it), so no folder is walked twice.
    std::vector<std::string> existingScanRoots() const;
};

// The category rows with `minus` filled so that no byte is claimed twice.
// Input terms carry only paths, in table order. A path already named by an
// earlier term is dropped; `unclaimed` folders (such as the home folder)
// belong to no row and are cut out of any row folder that contains them.
std::vector<LayoutCategory> withoutOverlaps(std::vector<LayoutCategory> categories,
                                            const std::vector<std::string>& unclaimed);

// The paths that exist, in order, without any that resolves to the same
// folder as, or a folder inside, another one of them (the outer one stays).
// A path that leads to the very folder an earlier one leads to (a bind mount
// of it) is left out too; one that holds another through a bind mount
// cannot be told from its path, and stays.
std::vector<std::string> outermostExisting(const std::vector<std::string>& paths);

}  // namespace spanwell
