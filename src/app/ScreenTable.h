#pragma once

#include <QWidget>
#include <array>
#include <functional>

#include "app/bridge/ViewContext.h"
#include "model/Navigation.h"
#include "store/StoreStates.h"

namespace spanwell {

// Makes the view of one screen, anew each time the screen is shown.
using ScreenFactory = std::function<QWidget*(const ViewContext& context)>;
// Makes the content of the cleanup sheet for one phase, anew for each phase.
using CleanupSheetFactory = std::function<QWidget*(CleanupPhase phase, const ViewContext& context)>;

// Which view each screen is. The screens' folders fill it in (each with its
// own function); a screen left out shows its stand-in.
class ScreenTable {
public:
    void set(Screen screen, ScreenFactory factory);
    void setCleanupSheet(CleanupSheetFactory factory);

    QWidget* makeScreen(Screen screen, const ViewContext& context) const;
    QWidget* makeCleanupSheet(CleanupPhase phase, const ViewContext& context) const;
    bool hasOwnView(Screen screen) const;

private:
    std::array<ScreenFactory, 9> screens_;
    CleanupSheetFactory cleanupSheet_;
};

// The factory of a screen's stand-in: its symbol and title, and a line saying
// that the screen is not in this version yet.
ScreenFactory standInScreen(Screen screen);
// The stand-in content of the cleanup sheet: the phase told in words.
CleanupSheetFactory standInCleanupSheet();

}  // namespace spanwell
