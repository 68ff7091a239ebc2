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
// own function); a screen or sheet left out is left blank.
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

}  // namespace spanwell
