// How the removing commands hear SIGTERM, SIGINT and SIGHUP: the stop
// requested from a thread of its own, and the line that says so.
#include <poll.h>
#include <signal.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <utility>

#include "Drive.h"
#include "model/Formatters.h"
#include "platform/TerminationPipe.h"

namespace drive {

StopOnSignals::StopOnSignals(std::function<void(int signal)> stop)
    : signals_(spanwell::catchTerminationSignals()), wake_(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {
    // If either descriptor could not be opened, no thread starts and finish later returns at once.
    if (signals_ < 0 || wake_ < 0) return;
    thread_ = std::thread([this, stop = std::move(stop)] {
        pollfd fds[2] = {{signals_, POLLIN, 0}, {wake_, POLLIN, 0}};
        for (;;) {
            // Poll waits without a timeout; an interrupted call is retried, and any other error
            // ends the thread.
            if (::poll(fds, 2, -1) < 0 && errno != EINTR) return;
            // A readable wake descriptor means finish was called, and it is checked before
            // signals, so a signal pending at that moment is not acted on.
            if (fds[1].revents) return;
            if (!fds[0].revents) continue;
            const int signal = spanwell::takeTerminationSignal(signals_);
            // Only the first signal reaches stop; later ones are read and dropped, so stop runs at
            // most once.
            if (signal == 0 || signal_.load() != 0) continue;
            signal_ = signal;
            stop(signal);
        }
    });
}

StopOnSignals::~StopOnSignals() {
    finish();
    if (wake_ >= 0) ::close(wake_);
}

// Writes the 8-byte value 1 to the eventfd to wake poll. The joinable check makes a second call,
// such as the destructor's after an explicit finish, do nothing.
void StopOnSignals::finish() {
    if (!thread_.joinable()) return;
    const uint64_t one = 1;
    [[maybe_unused]] auto written = ::write(wake_, &one, sizeof one);
    thread_.join();
}

// Follows the shell convention of 128 plus the signal number: SIGINT (2) gives 130 and SIGTERM
// (15) gives 143.
int StopOnSignals::exitStatus() const { return 128 + signal_.load(); }

std::string StopOnSignals::stoppedLine(const spanwell::CleanupOutcome* outcome) const {
    const int signal = signal_.load();
    const char* name = signal == SIGTERM ? "SIGTERM" : signal == SIGINT ? "SIGINT" : signal == SIGHUP ? "SIGHUP" : "a signal";
    std::string line = std::string("spanwell-drive: stopped by ") + name;
    // With an outcome of 3 items the line reads "stopped by SIGINT before the next item; 3 removed
    // (size), the rest left as it was".
    if (outcome)
        line += " before the next item; " + std::to_string(outcome->itemsRemoved) + " removed (" +
                spanwell::formatBytes(outcome->bytesFreed) + "), the rest left as it was";
    return line;
}

}  // namespace drive
