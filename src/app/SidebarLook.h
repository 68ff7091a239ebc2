#pragma once

#include <string>
#include <string_view>

#include "model/NamedColor.h"
#include "model/Navigation.h"
#include "store/OstrelStore.h"

namespace spanwell {

// What the sidebar shows, from the store's values.

// A row's symbol and the colour it is drawn in.
struct SidebarRowLook {
    std::string_view symbol;
    NamedColor tint;
};
SidebarRowLook sidebarRowLook(Screen screen);

// The count or size at the end of a screen's row; empty for no badge (always
// before the first result, and on the rows that never carry one).
std::string badgeText(Screen screen, const OstrelStore& store, Date now = Date::now());

// The footer's status line: "Scanning…", "Last scan <time>" or "Idle".
std::string statusText(const OstrelStore& store);
// The status dot: orange while the scan runs, green in every other state.
NamedColor statusDotColor(const ScanState& state);

}  // namespace spanwell
