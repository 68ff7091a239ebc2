/*
 * Gives each screen its localized title and a digit shortcut taken from its position in the
 * RawValues<Screen> table, and builds the sidebar's four groups once per run.
 */
#include "model/Navigation.h"

#include "platform/Localization.h"

namespace spanwell {

std::string title(Screen screen) {
    switch (screen) {
        case Screen::dashboard: return localized("Dashboard");
        case Screen::report: return localized("Performance Report");
        case Screen::browse: return localized("Browse by Size");
        case Screen::largeFiles: return localized("Large & Old Files");
        case Screen::duplicates: return localized("Duplicates");
        case Screen::temporary: return localized("Temporary Files");
        case Screen::apps: return localized("Unused Apps");
        case Screen::snapshots: return localized("Snapshots & Volumes");
        case Screen::ssd: return localized("Storage Health");
    }
    // Reached only for a value outside the declared cases, such as one cast from an integer; it
    // gives an empty title.
    return {};
}

char shortcut(Screen screen) {
    // The digit comes from the position in the RawValues table, not from the enum's integer value:
    // browse is third there, so i = 2 and it gets '1' + 2 = '3'.
    constexpr auto screens = allCases<Screen>();
    for (size_t i = 0; i < screens.size(); ++i)
        if (screens[i] == screen) return static_cast<char>('1' + i);
    // Only a value missing from the table reaches this; NUL means no shortcut.
    return '\0';
}

const std::vector<SidebarSection>& SidebarSection::all() {
    // A function-local static is initialised exactly once, also when several
    // threads ask first at the same time.
    static const std::vector<SidebarSection> sections{
        {UUID::random(), localized("Overview"), {Screen::dashboard, Screen::report}},
        {UUID::random(), localized("Storage"), {Screen::browse, Screen::largeFiles, Screen::duplicates}},
        {UUID::random(), localized("Reclaim"), {Screen::temporary, Screen::apps, Screen::snapshots}},
        {UUID::random(), localized("Hardware"), {Screen::ssd}},
    };
    return sections;
}

}  // namespace spanwell
