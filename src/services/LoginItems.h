#pragma once

#include <set>
#include <string>
#include <vector>

#include "model/ScanRecords.h"
#include "platform/Layout.h"

namespace spanwell {

// Login items: launch agents and daemons switched through the service
// manager's tool on the mac layout; XDG autostart entries switched through
// the user's own entry files on Linux (services/AutostartEntries.h), where
// the label is the desktop-file id. Nothing here throws, and every call
// blocks while a tool runs.

// The labels listed as disabled for the user: those the tool's
// "print-disabled" output marks "true" (empty when it cannot run); on Linux
// the entries that will not start at login.
std::set<std::string> disabledLoginItemLabels(const Layout& layout);

// Every login item of the layout's folders, ascending by label in code-point
// order after NFC normalization (no locale rules, no case folding); equal
// labels keep folder order, then listing order.
std::vector<LoginItem> scanLoginItems(const Layout& layout);

// Switches the item with `label` on or off for the user. True on success:
// the tool exited with status 0, or the user's entry file now says so.
bool setLoginItemEnabled(const Layout& layout, bool enabled, const std::string& label);

// The same, for Layout::current().
std::set<std::string> disabledLoginItemLabels();
std::vector<LoginItem> scanLoginItems();
bool setLoginItemEnabled(bool enabled, const std::string& label);

}  // namespace spanwell
