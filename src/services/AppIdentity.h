#pragma once

#include <optional>
#include <string>
#include <vector>

#include "platform/Layout.h"

namespace spanwell {

// What an application says about itself.
struct AppIdentity {
    // As the application gives it: possibly empty, or no valid id (only
    // AppIdPath::forId decides whether it names a place).
    std::string id;
    std::string name;
    std::string version;  // empty when unknown
    // The file that is run to start it, whose access time tells when it was
    // last used; empty when the layout reads the last use from the
    // application's own path instead.
    std::string launcher;

    friend bool operator==(const AppIdentity&, const AppIdentity&) = default;
};

// One installed application as its folder lists it.
struct ListedApp {
    std::string path;
    AppIdentity identity;
    bool isDirectory = false;
};

// The application at `path` as the layout's rules see it, or nothing when it
// is none. Never follows a symbolic link.
//
// mac: a bundle folder; id, name and version from its Info.plist
// (Contents/Info.plist, or Info.plist at the top of a bundle without
// Contents; XML or binary). A path that is no folder, or a bundle whose
// Info.plist is missing or damaged, gives an empty id and version and the
// file name without its extension.
//
// linux: an AppImage (an executable regular file whose name ends in
// ".AppImage", in any case) or a self-contained folder holding an executable
// regular file named "AppRun", or named like the folder or like the
// application name split from it (in its own or lower case). Name and
// version come from the file name (splitAppFileName), the id from the name
// (appIdFromName).
std::optional<AppIdentity> readAppIdentity(const std::string& path, const Layout& layout);

// The applications in the direct, non-hidden entries of the layout's
// application folders, in folder order and then listing order (mac: entries
// whose extension is exactly "app"). A folder that cannot be listed gives none.
std::vector<ListedApp> listInstalledApps(const Layout& layout);

// The application at `path` when listInstalledApps would list it there: a
// direct entry of one of the layout's application folders (as the listing
// spells its path) that its rules take for an application; nothing for any
// other path.
std::optional<AppIdentity> listedAppAt(const std::string& path, const Layout& layout);

}  // namespace spanwell
