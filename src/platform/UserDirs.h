#pragma once

#include <string>
#include <string_view>

namespace spanwell {

// The XDG user folders the layout uses. An empty text means the user switched
// the folder off (pointed it at the home folder), so it names no place.
struct UserDirs {
    std::string desktop;
    std::string documents;
    std::string download;
    std::string music;
    std::string pictures;
    std::string videos;

    friend bool operator==(const UserDirs&, const UserDirs&) = default;
};

// The folders when no setting names them: ~/Desktop, ~/Documents, ~/Downloads,
// ~/Music, ~/Pictures, ~/Videos.
UserDirs defaultUserDirs(const std::string& home);

// Applies the text of a "user-dirs.dirs" file to the defaults. Entries read
// XDG_NAME_DIR="$HOME/relative" or XDG_NAME_DIR="/absolute", as a shell would:
// double quotes with backslash escapes ("${HOME}" and unquoted values are
// accepted too), "#" comments, later lines win. A value that is neither below
// $HOME nor absolute is ignored and the default stays; a value that is the
// home folder or one of its ancestors switches the folder off.
UserDirs parseUserDirs(std::string_view text, const std::string& home);

// parseUserDirs of configHome + "/user-dirs.dirs"; the defaults when that file
// cannot be read.
UserDirs readUserDirs(const std::string& configHome, const std::string& home);

}  // namespace spanwell
