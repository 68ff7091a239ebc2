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
    const int signals = catchTerminationSignals();
    if (notifier || signals < 0) return;
    notifier = new QSocketNotifier(signals, QSocketNotifier::Read, QCoreApplication::instance());
    QObject::connect(notifier, &QSocketNotifier::activated, notifier, [signals] {
        takeTerminationSignal(signals);
        if (quitApplication) quitApplication();
    });
}

}  // namespace spanwell
