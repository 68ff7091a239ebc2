#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/Layout.h"

namespace spanwell {

// A desktop entry of the user's own (in the first of the layout's
// desktop-entry folders) that starts a program by its absolute path.
struct UserLauncher {
    std::string path;  // the entry file
    // The program of each command the entry runs: its own and its actions'.
    std::vector<std::string> programs;
    int64_t bytes = 0;  // allocated

    friend bool operator==(const UserLauncher&, const UserLauncher&) = default;
};

// The user's own application entries whose every command (the entry's and
// each of its actions') runs a program given by an absolute path: regular,
// visible "*.desktop" files of Type=Application that are not started over
// D-Bus. Anything else starts more than one file can name.
std::vector<UserLauncher> readUserLaunchers(const Layout& layout);

// Those of `launchers` that start the application at `appPath` and nothing
// else: each program is that file (an AppImage) or a file inside it (an
// application folder), as written or once links are resolved. An entry that
// runs a shared launcher (a shell, "env") naming the application is not one:
// it may start other things too.
std::vector<UserLauncher> launchersOf(const std::string& appPath, const std::vector<UserLauncher>& launchers);

}  // namespace spanwell
