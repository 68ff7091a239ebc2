/*
 * Keeps one view factory per Screen in a fixed array, indexed by the screen's position in
 * allCases<Screen>().
 */
#include "app/ScreenTable.h"

#include "model/RawValueEnum.h"

namespace spanwell {

namespace {

size_t indexOf(Screen screen) {
    constexpr auto screens = allCases<Screen>();
    for (size_t i = 0; i < screens.size(); ++i)
        if (screens[i] == screen) return i;
    // A screen that is not found falls back to slot 0.
    return 0;
}

}  // namespace

void ScreenTable::set(Screen screen, ScreenFactory factory) { screens_[indexOf(screen)] = std::move(factory); }

QWidget* ScreenTable::makeScreen(Screen screen, const ViewContext& context) const {
    // A slot never set holds an empty std::function, and calling it throws std::bad_function_call.
    return screens_[indexOf(screen)](context);
}

}  // namespace spanwell
