#pragma once

#include <sys/types.h>

#include <optional>
#include <string>
#include <string_view>

namespace spanwell {

// The user's home folder: $HOME when it is an absolute path, else the password
// database entry, resolved through symbolic links, without a trailing "/"
// (except for "/" itself). Read from the environment at each call.
std::string homeDirectory();

// The name of Spanwell's own folder in the data and in the config folder.
inline constexpr std::string_view ownFolderName = "Ostrel";

// Where the saved scan and the history live: $XDG_DATA_HOME/Ostrel, or
// ~/.local/share/Ostrel when that variable is unset, empty or relative.
// Not created here: reading the saved scan or the history makes no folder;
// each writer makes it first (makeDataDirectory).
std::string dataDirectory();

// dataDirectory(), created with any missing parent (mode 0700) when absent;
// the path is returned even when it cannot be created, so the write that
// follows reports the error.
std::string makeDataDirectory();

// Where the settings live: $XDG_CONFIG_HOME/Ostrel, or ~/.config/Ostrel.
// Not created here: reading the settings makes no folder, writing them
// makes it (see Settings).
std::string configDirectory();

// The absolute path of the object at `path` with every symbolic link and
// "."/".." part resolved; nothing when it cannot be reached.
std::optional<std::string> resolvedPath(const std::string& path);

// Creates the absolute `path` and any missing parent. Folders made here get
// `mode` exactly, whatever the umask; existing ones are left as they are.
void makeFolders(const std::string& path, mode_t mode);

}  // namespace spanwell
