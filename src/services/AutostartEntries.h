#pragma once

#include <string>
#include <vector>

#include "platform/Layout.h"

namespace spanwell {

// One XDG autostart entry as the session sees it.
struct AutostartEntry {
    std::string id;              // the desktop-file id: its file name, "name.desktop"
    std::string path;            // the file that defines it
    std::string name;            // its Name value, escapes decoded; empty when none
    bool isUserScoped = false;   // that file is in the user's own autostart folder
    // That file is the user's own copy of a system entry of the same id,
    // which it hides: the system entry switched for this user alone.
    bool overridesSystemEntry = false;
    bool runsAtLoad = false;     // an application entry with a command to run
    bool isEnabled = false;      // it will start at login in this session
    std::string exec;            // the Exec value with its escapes decoded; empty when none
    // `exec` split into the program and its arguments (field codes dropped);
    // empty when there is no Exec value or it does not parse.
    std::vector<std::string> execArguments;

    friend bool operator==(const AutostartEntry&, const AutostartEntry&) = default;
};

// The names of the current desktop from XDG_CURRENT_DESKTOP (":"-separated),
// read at each call; empty when unset.
std::vector<std::string> currentDesktopNames();

// The entries of the layout's login-item folders in folder order, then
// listing order. A file in an earlier folder hides one with the same id in a
// later folder (the user's own folder comes first). Only visible files named
// "*.desktop" with a [Desktop Entry] group count; a file that cannot be read
// or parsed is passed over as if it were not there. Files linked into a
// folder are read through the link. A system folder that is a link is not
// read; the user's folder may be a link to a folder that the user owns, and
// is not read when it is any other link.
//
// An entry is enabled unless it says Hidden=true or
// X-GNOME-Autostart-enabled=false, or its OnlyShowIn/NotShowIn lists rule
// out the current desktop (the first of `desktops` that either list names
// decides; with OnlyShowIn and no name on it, the entry does not start).
// With no desktop names the session is unknown and those lists are not
// judged. It runs at load when its Type is "Application" and its Exec value
// gives a program.
std::vector<AutostartEntry> readAutostartEntries(const Layout& layout, const std::vector<std::string>& desktops);

// Switches the entry `id` for the user, through the user's own copy of it,
// written atomically in the user's autostart folder (created when missing):
// disabling sets Hidden=true; enabling sets Hidden=false and
// X-GNOME-Autostart-enabled=true where they say otherwise. The user's copy is
// the existing user file with its other lines kept, or else a copy of the
// system entry; system folders are never written. Enabling an entry whose
// user file overrides a system entry that starts by itself removes that user
// file instead (only it, from the user's folder), so the system entry
// applies again. True when the entry is now
// in the asked state: nothing is written when it already was. False for an
// unknown or malformed id, a user folder that readAutostartEntries does not
// read, a user file that cannot be read back, an entry meant for another
// desktop when enabling, or a failed write.
bool setAutostartEntryEnabled(const Layout& layout, const std::vector<std::string>& desktops, bool enabled,
                              const std::string& id);

}  // namespace spanwell
