#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "base/Date.h"
#include "model/NamedColor.h"
#include "model/ScanRecords.h"
#include "scan/ScanResult.h"

namespace spanwell {

// What the unused-apps screen and its login-items pane show, from the store's values.

// "<unused> of <all> apps untouched for 6 months or more", over the whole scan.
std::string unusedAppsHeading(const ScanResult& scan, Date now = Date::now());

// The "Last opened" text's colour: orange for an application untouched for
// 6 whole months or more (always for one never opened), else none (the
// secondary tone).
std::optional<NamedColor> lastOpenedTint(const InstalledApp& app, Date now = Date::now());
// The "Background" pill's tint: orange with agents, else the secondary colour.
NamedColor agentsTint(const InstalledApp& app);

// "Runs at login · <n> launch agents" ("autostart entries" here).
std::string loginItemsHeading(size_t count);

// One row of the login-items pane.
struct LoginItemRow {
    // "person.crop.circle" for the user's own entries, "gearshape" for a system
    // entry this user switches, "lock.shield" for one they cannot
    std::string symbol;
    NamedColor tint;     // secondary, or orange for system entries
    std::string label;  // the entry's own name, else its label
    std::string kind;   // "Your entry" or "System entry", and the label under a name
    bool isOn = false;
    bool canSwitch = false;  // the user's own entries, and system ones where they switch for the user
    std::string tooltip;

    friend bool operator==(const LoginItemRow&, const LoginItemRow&) = default;
};
// `systemSwitchesForUser`: a system item can be switched for this user alone
// (an autostart entry, through a file of the user's own), else it needs
// administrator rights (a launch daemon).
LoginItemRow loginItemRow(const LoginItem& item, bool systemSwitchesForUser);

}  // namespace spanwell
