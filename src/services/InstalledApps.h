#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "base/FileURL.h"
#include "model/ScanRecords.h"
#include "base/Date.h"
#include "platform/Layout.h"
#include "scan/ScanResult.h"

namespace spanwell {

// One login item as the background-agent count sees it.
struct AgentSource {
    std::string label;
    // The command it runs, split into arguments; empty where the system's
    // login items name no command (launch agents are matched by label).
    std::vector<std::string> command;
};

// The installed applications of the layout's application folders, largest
// (bytes + supportBytes) first; equal totals keep folder and listing order.
// Sizes come from `sizeIndex` where the walk kept them, else are measured;
// an application measuring 0 bytes is left out. Support places count only
// for an application that owns them alone (soleOwnerId) and never when the
// desktop shares them; the user's menu entries that start only the
// application count too. Where the file
// whose access time tells the last use lies on a mount that keeps no access
// times, the last use is unknown (lastOpenedUnknown). `agents` are the login items
// whose owners are counted as background agents:
//  - mac: those whose label begins with the application's vendor prefix
//    (the first two non-empty "."-separated parts of its id);
//  - linux: those whose command names the application, or a file in its
//    folder, as one of its arguments.
std::vector<InstalledApp> scanInstalledApps(const SizeIndex& sizeIndex, const Layout& layout,
                                            const std::vector<AgentSource>& agents);

// scanInstalledApps with the login items of the layout (readAgentSources).
std::vector<InstalledApp> scanInstalledApps(const SizeIndex& sizeIndex, const Layout& layout);

// The login items whose owners scanInstalledApps counts, read once: the
// launch agents and daemons by label (mac), or every XDG autostart entry that
// the session sees, switched off or not, with its command (linux).
std::vector<AgentSource> readAgentSources(const Layout& layout);

// The application itself, then each of its leftover places that exists, in
// the layout's order, each once, then the user's own menu entries that start
// only this application (launchersOf). No place of its id when it does not
// own them alone (soleOwnerId: the id is invalid, another listed application
// or an installed program goes by it), and none that is or holds a folder
// the desktop shares (Layout::appPlace). Only the application when it is no
// application by the layout's rules.
std::vector<FileURL> leftoverURLs(const FileURL& app, const Layout& layout);

// leftoverURLs of the application at `app` when the application listing
// finds one there (listedAppAt); nothing for any other path, whose places
// no listing offers.
std::optional<std::vector<FileURL>> listedAppPlaces(const std::string& app, const Layout& layout);

// The summed size of the support places of the application with `id`: from
// the size index, else measured where something exists. 0 for an id that
// names no place.
int64_t supportBytes(const std::string& id, const SizeIndex& sizeIndex, const Layout& layout);

// When the file at `path` was last used: its access time, or (when
// `modificationFallback` is set) its modification time when the system keeps
// no access time; nothing when neither is known. Never follows a link.
std::optional<Date> lastOpenedDate(const std::string& path, bool modificationFallback);

// Whether a command's argument names the application at `appPath`: the
// path itself or, for a self-contained folder, a file inside it.
bool argumentNamesApp(const std::string& argument, const std::string& appPath, bool isDirectory);

// The text prefix of the login-item labels that belong to the vendor of the
// application `id` ("com.example" for "com.example.Editor"); empty when the
// id has no non-empty part.
std::string vendorPrefix(const std::string& id);

}  // namespace spanwell
