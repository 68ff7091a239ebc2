#include "services/CrashReporter.h"

#include <cxxabi.h>
#include <fcntl.h>
#include <limits.h>
#include <signal.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <string_view>

#include "platform/Paths.h"
#include "services/AnalyticsClient.h"
#include "services/CrashReportFile.h"

namespace spanwell {

namespace {

// Everything the handlers read is prepared before they are installed.
std::atomic<bool> reporterLives{false};
char reportFolder[PATH_MAX];
volatile sig_atomic_t reportingEnabled = 0;
std::atomic_flag reportWritten = ATOMIC_FLAG_INIT;
std::terminate_handler previousTerminate = nullptr;

constexpr std::array<int, 5> fatalSignals = {SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGABRT};
struct sigaction previousActions[fatalSignals.size()];

// A fixed buffer filled with async-signal-safe steps only.
struct Text {
    char bytes[PATH_MAX + 2048];
    size_t size = 0;

    void add(std::string_view piece) {
        size_t n = std::min(piece.size(), sizeof bytes - 1 - size);
        for (size_t i = 0; i < n; ++i) bytes[size++] = piece[i];
        bytes[size] = '\0';
    }
    // A value of the report, kept on its line.
    void addValue(std::string_view piece) {
        size_t start = size;
        add(piece);
        for (size_t i = start; i < size; ++i)
            if (bytes[i] == '\n' || bytes[i] == '\r') bytes[i] = ' ';
    }
    void addNumber(long long value) {
        char digits[24];
        size_t n = 0;
        unsigned long long magnitude = value < 0 ? 0ULL - static_cast<unsigned long long>(value) : value;
        do digits[n++] = static_cast<char>('0' + magnitude % 10);
        while ((magnitude /= 10) != 0);
        if (value < 0) add("-");
        while (n > 0) add(std::string_view(&digits[--n], 1));
    }
};

std::string_view signalName(int signal) {
    switch (signal) {
        case SIGSEGV: return "SIGSEGV";
        case SIGBUS: return "SIGBUS";
        case SIGILL: return "SIGILL";
        case SIGFPE: return "SIGFPE";
        case SIGABRT: return "SIGABRT";
    }
    return "signal";
}

// Writes one report; safe in a signal handler. Only the first crash of the
// process writes (an uncaught exception ends in SIGABRT too).
void writeReport(std::string_view type, std::string_view message) {
    if (!reportingEnabled || reportWritten.test_and_set()) return;
    timespec now{};
    ::clock_gettime(CLOCK_REALTIME, &now);

    Text path;
    path.add(reportFolder);
    path.add("/");
    path.add(crashReportPrefix);
    path.addNumber(now.tv_sec);
    path.add("-");
    path.addNumber(::getpid());
    path.add(crashReportSuffix);
    int fd = ::open(path.bytes, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) return;

    Text report;
    report.add("type: ");
    report.addValue(type.substr(0, 512));
    report.add("\nmessage: ");
    report.addValue(message.substr(0, 1024));
    report.add("\ntime: ");
    report.addNumber(now.tv_sec);
    report.add("\n");
    for (size_t done = 0; done < report.size;) {
        ssize_t written = ::write(fd, report.bytes + done, report.size - done);
        if (written <= 0) break;
        done += static_cast<size_t>(written);
    }
    ::close(fd);
}

void onFatalSignal(int signal, siginfo_t*, void*) {
    int savedErrno = errno;
    writeReport(signalName(signal), {});
    errno = savedErrno;
    // With the default action back, the signal ends the process: a fault
    // comes again when the handler returns, a raised signal is delivered then.
    struct sigaction fallback {};
    fallback.sa_handler = SIG_DFL;
    sigemptyset(&fallback.sa_mask);
    ::sigaction(signal, &fallback, nullptr);
    ::raise(signal);
}

void onTerminate() {
    std::string type = "std::terminate", message;
    if (std::exception_ptr current = std::current_exception()) {
        if (const std::type_info* thrown = abi::__cxa_current_exception_type())
            type = AnalyticsError::of(*thrown, {}).type;
        try {
            std::rethrow_exception(current);
        } catch (const std::exception& error) {
            message = error.what();
        } catch (...) {
        }
    }
    writeReport(type, message);
    // The previous handler says what was thrown on standard error, then aborts.
    if (previousTerminate) previousTerminate();
    std::abort();
}

// The creating thread's alternate stack; kept for the life of the process,
// as the thread may outlive the reporter.
void giveThreadAlternateStack() {
    static char alternateStack[64 * 1024];
    stack_t current{};
    if (::sigaltstack(nullptr, &current) != 0 || !(current.ss_flags & SS_DISABLE)) return;
    stack_t stack{};
    stack.ss_sp = alternateStack;
    stack.ss_size = sizeof alternateStack;
    ::sigaltstack(&stack, nullptr);
}

}  // namespace

CrashReporter::CrashReporter(const std::string& folder) {
    if (folder.empty() || folder.size() >= sizeof reportFolder - 64 || reporterLives.exchange(true)) return;
    makeFolders(folder, 0700);
    std::memcpy(reportFolder, folder.c_str(), folder.size() + 1);
    reportWritten.clear();
    reportingEnabled = 1;
    giveThreadAlternateStack();

    struct sigaction action {};
    action.sa_sigaction = &onFatalSignal;
    action.sa_flags = SA_SIGINFO | SA_ONSTACK;
    sigemptyset(&action.sa_mask);
    for (size_t i = 0; i < fatalSignals.size(); ++i) ::sigaction(fatalSignals[i], &action, &previousActions[i]);
    previousTerminate = std::set_terminate(&onTerminate);
    installed_ = true;
}

CrashReporter::~CrashReporter() {
    if (!installed_) return;
    reportingEnabled = 0;
    std::set_terminate(previousTerminate);
    previousTerminate = nullptr;
    for (size_t i = 0; i < fatalSignals.size(); ++i) ::sigaction(fatalSignals[i], &previousActions[i], nullptr);
    reporterLives = false;
}

void CrashReporter::setEnabled(bool enabled) {
    if (installed_) reportingEnabled = enabled ? 1 : 0;
}

}  // namespace spanwell
