#pragma once

#include <string>
#include <vector>

#include "model/RawValueEnum.h"
#include "model/UUID.h"

namespace spanwell {

// The screens of the main window, in sidebar and shortcut order.
enum class Screen { dashboard, report, browse, largeFiles, duplicates, temporary, apps, snapshots, ssd };

template <>
struct RawValues<Screen> {
    static constexpr std::array<std::pair<Screen, std::string_view>, 9> cases{{
        {Screen::dashboard, "dashboard"},
        {Screen::report, "report"},
        {Screen::browse, "browse"},
        {Screen::largeFiles, "largeFiles"},
        {Screen::duplicates, "duplicates"},
        {Screen::temporary, "temporary"},
        {Screen::apps, "apps"},
        {Screen::snapshots, "snapshots"},
        {Screen::ssd, "ssd"},
    }};
};

// The localized title ("Browse by Size").
std::string title(Screen screen);
// The digit of the screen's position, '1' to '9'; the menu adds the modifier.
char shortcut(Screen screen);

// One group of the sidebar.
struct SidebarSection {
    UUID id;
    std::string title;
    std::vector<Screen> screens;

    // Built on first use, then the same list (and ids) for the whole run.
    static const std::vector<SidebarSection>& all();
};

}  // namespace spanwell
