/*
 * Hands the termination pipe to a socket notifier owned by the application object, so a caught
 * signal is drained and `quit` runs from the main event loop.
 */
#include "app/TerminationSignals.h"

#include <QCoreApplication>
#include <QSocketNotifier>

#include "platform/TerminationPipe.h"

namespace spanwell {

namespace {

std::function<void()> quitApplication;
QSocketNotifier* notifier = nullptr;

}  // namespace

void quitOnTerminationSignals(std::function<void()> quit) {
    quitApplication = std::move(quit);
    const int signalPipe = catchTerminationSignals();
    // A later call only swaps the stored `quit`; the first notifier keeps serving, and a negative
    // descriptor leaves no notifier.
    if (notifier || signalPipe < 0) return;
    notifier = new QSocketNotifier(signalPipe, QSocketNotifier::Read, QCoreApplication::instance());
    QObject::connect(notifier, &QSocketNotifier::activated, notifier, [signalPipe] {
        takeTerminationSignal(signalPipe);
        if (quitApplication) quitApplication();
    });
}

}  // namespace spanwell
