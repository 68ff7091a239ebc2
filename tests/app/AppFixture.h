#pragma once

#include <functional>

#include "app/TestHome.h"

namespace spanwell::testing {

// An application as the program makes it (every screen, the store on real
// threads), over a TestHome, with a tray that is there or not as the test
// says. Its quit ends Qt's event loop, as in the program.
class AppFixture : public TestHome {
public:
    explicit AppFixture(bool tray);

    // `adjustPorts`, when given, changes the store's ports before the store is made.
    OstrelApp& makeApp(std::function<void(StorePorts&)> adjustPorts = {});

    // Runs Qt's event loop with `start` as its first step, until something
    // ends it; what it ended with, or 99 when nothing did within a minute.
    static int runEventLoop(const std::function<void()>& start);

    bool trayThere;
};

}  // namespace spanwell::testing
