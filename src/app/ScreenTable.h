#pragma once

#include <QWidget>
#include <array>
#include <functional>

#include "app/bridge/ViewContext.h"
#include "model/Navigation.h"

namespace spanwell {

// Makes the view of one screen, anew each time the screen is shown.
using ScreenFactory = std::function<QWidget*(const ViewContext& context)>;

// Which view each screen is. The screens' folders fill it in (each with its
// own function); every screen is given its view before any is shown.
class ScreenTable {
public:
    void set(Screen screen, ScreenFactory factory);

    QWidget* makeScreen(Screen screen, const ViewContext& context) const;

private:
    std::array<ScreenFactory, 9> screens_;
};

}  // namespace spanwell
