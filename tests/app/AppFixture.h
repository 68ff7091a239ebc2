#pragma once

#include <QByteArray>
#include <QTemporaryDir>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

#include "app/DesktopFakes.h"
#include "app/OstrelApp.h"
#include "platform/Settings.h"

namespace spanwell::testing {

// An application as the program makes it (every screen, the store on real
// threads), over a home, data and config folder of the test's own that are
// set in the environment while it lives, with fake desktop services, a tray
// that is there or not as the test says, and no analytics leaving the
// machine. Its quit ends Qt's event loop, as in the program.
class AppFixture {
public:
    explicit AppFixture(bool tray);
    ~AppFixture();

    // `adjustPorts`, when given, changes the store's ports before the store is made.
    OstrelApp& makeApp(std::function<void(StorePorts&)> adjustPorts = {});

    QByteArray path(const char* relative) const;
    QByteArray home() const { return path("home"); }

    // Runs Qt's event loop with `start` as its first step, until something
    // ends it; what it ended with, or 99 when nothing did within a minute.
    static int runEventLoop(const std::function<void()>& start);

    QTemporaryDir folder;
    std::unique_ptr<Settings> settings;
    FakeDesktop desktop;
    bool trayThere;
    std::unique_ptr<OstrelApp> app;

private:
    std::vector<std::pair<const char*, QByteArray>> saved_;
};

}  // namespace spanwell::testing
