#include "app/TerminationSignals.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QSocketNotifier>

namespace spanwell {

namespace {

int wakePipe[2] = {-1, -1};
std::function<void()> quitApplication;

// Only what is safe in a signal handler: one write to the pipe.
void onSignal(int) {
    char byte = 1;
    [[maybe_unused]] auto written = ::write(wakePipe[1], &byte, 1);
}

}  // namespace

void quitOnTerminationSignals(std::function<void()> quit) {
    quitApplication = std::move(quit);
    if (wakePipe[0] >= 0 || ::pipe2(wakePipe, O_CLOEXEC | O_NONBLOCK) != 0) return;
    auto* notifier = new QSocketNotifier(wakePipe[0], QSocketNotifier::Read, QCoreApplication::instance());
    QObject::connect(notifier, &QSocketNotifier::activated, notifier, [] {
        char drained[16];
        while (::read(wakePipe[0], drained, sizeof drained) > 0) {
        }
        if (quitApplication) quitApplication();
    });
    struct sigaction action {};
    action.sa_handler = onSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (int signal : {SIGTERM, SIGINT, SIGHUP}) ::sigaction(signal, &action, nullptr);
}

}  // namespace spanwell
