#include "platform/TerminationPipe.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <mutex>

namespace spanwell {

namespace {

int wakePipe[2] = {-1, -1};

// Only what is safe in a signal handler: one write to the pipe, leaving
// errno as the interrupted code had it.
void onSignal(int signal) {
    const int savedErrno = errno;
    const auto byte = static_cast<unsigned char>(signal);
    [[maybe_unused]] auto written = ::write(wakePipe[1], &byte, 1);
    errno = savedErrno;
}

}  // namespace

int catchTerminationSignals() {
    static std::once_flag installed;
    std::call_once(installed, [] {
        if (::pipe2(wakePipe, O_CLOEXEC | O_NONBLOCK) != 0) return;
        struct sigaction action {};
        action.sa_handler = onSignal;
        sigemptyset(&action.sa_mask);
        action.sa_flags = SA_RESTART;
        for (int signal : {SIGTERM, SIGINT, SIGHUP}) ::sigaction(signal, &action, nullptr);
    });
    return wakePipe[0];
}

int takeTerminationSignal(int fd) {
    int last = 0;
    unsigned char drained[16];
    for (ssize_t got; (got = ::read(fd, drained, sizeof drained)) > 0;) last = drained[got - 1];
    return last;
}

}  // namespace spanwell
