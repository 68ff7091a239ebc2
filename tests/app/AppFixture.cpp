/*
 * Test fixture that makes the application as the program does, with the tray present or absent as
 * set per fixture, and runs Qt's event loop under a one-minute guard.
 */
#include "app/AppFixture.h"

#include <QCoreApplication>
#include <QTimer>

#include "entry/AllScreens.h"

namespace spanwell::testing {

AppFixture::AppFixture(bool tray) : trayThere(tray) { screens = allScreens(); }

OstrelApp& AppFixture::makeApp(std::function<void(StorePorts&)> adjustPorts) {
    return TestHome::makeApp([&](AppEnvironment& environment) {
        environment.trayAvailable = [this] { return trayThere; };
        environment.adjustPorts = std::move(adjustPorts);
    });
}

int AppFixture::runEventLoop(const std::function<void()>& start) {
    QTimer guard;
    guard.setSingleShot(true);
    QObject::connect(&guard, &QTimer::timeout, [] { QCoreApplication::exit(99); });
    guard.start(60'000);
    // A zero-delay single shot, so start runs only once exec has the loop running.
    QTimer::singleShot(0, start);
    return QCoreApplication::exec();
}

}  // namespace spanwell::testing
