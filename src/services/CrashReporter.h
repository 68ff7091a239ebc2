#pragma once

#include <string>

namespace spanwell {

// While it lives, a process that dies of an uncaught exception (through
// std::terminate) or of a fatal signal (SIGSEGV, SIGBUS, SIGILL, SIGFPE,
// SIGABRT) first leaves a crash report file (CrashReportFile.h) in `folder`,
// which is created (mode 0700) when missing. The signal path uses only
// async-signal-safe calls, then restores the default action and lets the
// signal end the process as it would have. The thread that creates the
// reporter gets an alternate signal stack, so that a stack overflow there is
// reported too.
//
// The handlers are the process's: one reporter at a time (one made while
// another lives installs nothing). Destroying it puts back the handlers it
// found.
class CrashReporter {
public:
    explicit CrashReporter(const std::string& folder);
    ~CrashReporter();
    CrashReporter(const CrashReporter&) = delete;
    CrashReporter& operator=(const CrashReporter&) = delete;

    // While off (the user opted out), a crash leaves no report.
    void setEnabled(bool enabled);
    // False when another reporter lives or the folder path is too long to be
    // kept; nothing is then written.
    bool isInstalled() const { return installed_; }

private:
    bool installed_ = false;
};

}  // namespace spanwell
