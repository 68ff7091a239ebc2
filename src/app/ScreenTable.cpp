#include "app/ScreenTable.h"

#include "model/RawValueEnum.h"

namespace spanwell {

namespace {

size_t indexOf(Screen screen) {
    constexpr auto screens = allCases<Screen>();
    for (size_t i = 0; i < screens.size(); ++i)
        if (screens[i] == screen) return i;
    return 0;
}

}  // namespace

void ScreenTable::set(Screen screen, ScreenFactory factory) { screens_[indexOf(screen)] = std::move(factory); }

bool ScreenTable::hasOwnView(Screen screen) const { return static_cast<bool>(screens_[indexOf(screen)]); }

QWidget* ScreenTable::makeScreen(Screen screen, const ViewContext& context) const {
    const ScreenFactory& factory = screens_[indexOf(screen)];
    return factory ? factory(context) : new QWidget;
}

}  // namespace spanwell
