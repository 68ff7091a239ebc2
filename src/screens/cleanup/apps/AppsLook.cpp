/*
 * Turns the store's records into what the unused-apps screen and its login-items pane display: the
 * heading, the tints of the last-opened text and the agents pill, and each login item's row.
 */
#include "screens/cleanup/apps/AppsLook.h"

#include "model/Formatters.h"
#include "platform/Localization.h"

namespace spanwell {

std::string unusedAppsHeading(const ScanResult& scan, Date now) {
    // Counted over the whole scan, not the search's filtered list; the second count is inflected
    // for the plural.
    return localizedFormat("%lld of ^[%lld app](inflect: true) untouched for 6 months or more",
                           {static_cast<long long>(scan.unusedApps(now).size()), static_cast<long long>(scan.apps.size())});
}

std::optional<NamedColor> lastOpenedTint(const InstalledApp& app, Date now) {
    if (app.monthsSinceOpened(now) >= 6) return NamedColor::orange;
    return std::nullopt;
}

NamedColor agentsTint(const InstalledApp& app) {
    return app.backgroundAgents > 0 ? NamedColor::orange : NamedColor::secondary;
}

std::string loginItemsHeading(size_t count) {
    return localizedFormat("Runs at login \u00B7 ^[%lld launch agent](inflect: true)", {static_cast<long long>(count)});
}

LoginItemRow loginItemRow(const LoginItem& item, bool systemSwitchesForUser) {
    LoginItemRow row;
    // A system entry can be switched only when systemSwitchesForUser is set; it then gets the
    // gearshape and secondary tint, otherwise the lock and orange.
    row.canSwitch = item.isUserScoped || systemSwitchesForUser;
    // The lock marks only an entry this user cannot switch.
    row.symbol = item.isUserScoped ? "person.crop.circle" : row.canSwitch ? "gearshape" : "lock.shield";
    row.tint = row.canSwitch ? NamedColor::secondary : NamedColor::orange;
    // An entry that names itself is shown by that name, its file name below it.
    row.label = item.name ? *item.name : item.label;
    row.kind = item.name ? localizedFormat("%@ \u00B7 %@", {item.kindText(), item.label}) : item.kindText();
    row.isOn = item.isEnabled;
    // The tooltip follows the same three cases as the symbol: the user's entry, a system entry
    // switched for this user, or one needing administrator rights.
    if (item.isUserScoped) row.tooltip = localized("Enable or disable this agent");
    else if (systemSwitchesForUser) row.tooltip = localized("Turns this system entry on or off for you only");
    else row.tooltip = localized("System agents need administrator rights");
    return row;
}

}  // namespace spanwell
