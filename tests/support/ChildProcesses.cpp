/*
 * Forked-child helpers: each entry point flushes or sets up a pipe, forks, runs the body or
 * program in the child, and collects the result through waitFor. inChild sends a fixed-size frame
 * back over a pipe, and the mount, user and affinity helpers are meant to run inside such children
 * so their changes end with them. runProgram runs an external program and captures its output
 * through a pipe.
 */
#include "support/ChildProcesses.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <grp.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace spanwell::testing {

namespace {

// Waits for `child`, through interruptions; its wait status, or -1.
int waitFor(pid_t child) {
    // waitpid fails with EINTR when a signal interrupts it, so the wait is retried; any other
    // error gives -1.
    int status = 0;
    while (::waitpid(child, &status, 0) < 0)
        if (errno != EINTR) return -1;
    return status;
}

}  // namespace

int waitStatusOfChild(const std::function<int()>& body) {
    // Buffered stdio output is flushed before the fork, so the child's copies of the buffers do
    // not print it a second time.
    std::fflush(nullptr);
    pid_t child = ::fork();
    if (child < 0) return -1;
    // _exit skips atexit handlers and stdio flushing, so the child does not run the test
    // framework's teardown. Only the low 8 bits of body()'s result reach the parent.
    if (child == 0) ::_exit(body());
    return waitFor(child);
}

int runInChild(const std::function<int()>& body) {
    int status = waitStatusOfChild(body);
    return status >= 0 && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

int runUnprivileged(const std::function<int()>& body) {
    return runInChild([&] {
        std::string reason;
        // 125 marks a failed drop to nobody; the reason text is discarded.
        return dropToNobody(reason) ? body() : 125;
    });
}

ChildResult inChild(const std::function<std::optional<int64_t>(std::string& reason)>& body) {
    int pipeFds[2];
    if (::pipe(pipeFds) != 0) return {false, 0, "pipe failed"};
    pid_t child = ::fork();
    if (child == 0) {
        ::close(pipeFds[0]);
        std::string reason;
        std::optional<int64_t> value = body(reason);
        // The frame is one flag byte, the 8-byte value, then 400 bytes of reason. strncpy copies
        // at most 399 bytes, so the zeroed last byte always terminates the text. The 409 bytes are
        // under the POSIX minimum PIPE_BUF of 512, so the frame is written in one piece.
        char message[1 + sizeof(int64_t) + 400] = {};
        message[0] = value ? 1 : 0;
        int64_t v = value.value_or(0);
        std::memcpy(message + 1, &v, sizeof v);
        std::strncpy(message + 1 + sizeof v, reason.c_str(), 399);
        (void)!::write(pipeFds[1], message, sizeof message);
        ::_exit(0);
    }
    ::close(pipeFds[1]);
    ChildResult result{false, 0, "the child reported nothing"};
    char message[1 + sizeof(int64_t) + 400] = {};
    // Only a full frame counts. A child that crashed first, or a failed fork, leaves the "reported
    // nothing" defaults.
    if (child > 0 && ::read(pipeFds[0], message, sizeof message) == static_cast<ssize_t>(sizeof message)) {
        result.supported = message[0] == 1;
        std::memcpy(&result.value, message + 1, sizeof result.value);
        result.reason = message + 1 + sizeof(int64_t);
    }
    ::close(pipeFds[0]);
    // A child that did not end as the body lets it (one a crash or a race
    // checker stopped) fails the test, rather than passing for a system
    // that does not allow the setup.
    const int status = child > 0 ? waitFor(child) : 0;
    if (status < 0 || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        result = {false, 0, "the child did not end normally (wait status " + std::to_string(status) + ")"};
        ADD_FAILURE() << result.reason;
    }
    return result;
}

bool privateMounts(std::string& reason) {
    // After unshare, the root is remounted recursively private so that later mounts do not
    // propagate back to the parent's namespace. errno is from whichever of the two calls failed.
    if (::unshare(CLONE_NEWNS) != 0 || ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) {
        reason = std::string("no private mount namespace: ") + std::strerror(errno);
        return false;
    }
    return true;
}

bool bindMount(const std::string& source, const std::string& target, std::string& reason) {
    if (::mount(source.c_str(), target.c_str(), nullptr, MS_BIND, nullptr) == 0) return true;
    reason = "cannot bind-mount " + source + ": " + std::strerror(errno);
    return false;
}

bool mountScratchFileSystem(const std::string& target, std::string& reason) {
    if (::mount("spanwell-test", target.c_str(), "tmpfs", 0, "size=32m") == 0) return true;
    reason = std::string("cannot mount a tmpfs: ") + std::strerror(errno);
    return false;
}

bool dropToNobody(std::string& reason) {
    if (::geteuid() != 0) return true;
    const gid_t nobody = 65534;
    // The group list and gid are set before the uid, because once the uid is no longer root the
    // process cannot change its groups.
    if (::setgroups(1, &nobody) != 0 || ::setgid(nobody) != 0 || ::setuid(nobody) != 0) {
        reason = std::string("cannot become nobody: ") + std::strerror(errno);
        return false;
    }
    return true;
}

bool keepProcessors(int count, std::string& reason) {
    cpu_set_t allowed;
    if (::sched_getaffinity(0, sizeof allowed, &allowed) != 0 || CPU_COUNT(&allowed) < count) {
        reason = "fewer than " + std::to_string(count) + " processors to narrow to";
        return false;
    }
    cpu_set_t kept;
    CPU_ZERO(&kept);
    // The lowest-numbered allowed CPUs are kept. For example, allowed {0,2,3,5} with count 2 gives
    // {0,2}. A count of zero or less keeps none, and sched_setaffinity refuses an empty set.
    for (int cpu = 0, left = count; cpu < CPU_SETSIZE && left > 0; ++cpu)
        if (CPU_ISSET(cpu, &allowed)) {
            CPU_SET(cpu, &kept);
            --left;
        }
    if (::sched_setaffinity(0, sizeof kept, &kept) != 0) {
        reason = std::string("cannot narrow the affinity: ") + std::strerror(errno);
        return false;
    }
    return true;
}

ProgramRun runProgram(const std::string& program, const std::vector<std::string>& arguments, bool withErrors) {
    int pipeFds[2];
    // O_CLOEXEC keeps the child's exec'd program from inheriting the raw pipe ends. A pipe failure
    // returns status -1 with empty output.
    if (::pipe2(pipeFds, O_CLOEXEC) != 0) return {};
    // argv is built before the fork, so the child only calls dup2 and execvp.
    std::vector<char*> argv{const_cast<char*>(program.c_str())};
    for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    std::fflush(nullptr);
    pid_t child = ::fork();
    if (child == 0) {
        // dup2 clears close-on-exec on the copies, and only on them.
        if (::dup2(pipeFds[1], STDOUT_FILENO) < 0 || (withErrors && ::dup2(pipeFds[1], STDERR_FILENO) < 0))
            ::_exit(127);
        ::execvp(argv[0], argv.data());
        ::_exit(127);
    }
    ::close(pipeFds[1]);
    ProgramRun run;
    char buffer[4096];
    // The parent has closed its write end, so read returns 0 once the child and its descendants
    // close theirs. If the fork failed, EOF comes at once.
    for (;;) {
        ssize_t got = ::read(pipeFds[0], buffer, sizeof buffer);
        if (got > 0)
            run.output.append(buffer, static_cast<size_t>(got));
        else if (got == 0 || errno != EINTR)
            break;
    }
    ::close(pipeFds[0]);
    if (child < 0) return run;
    int status = waitFor(child);
    // A failed exec shows up as exit status 127.
    run.status = status >= 0 && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return run;
}

std::string pythonInterpreter() {
    return ::access("/usr/bin/python3", X_OK) == 0 ? "/usr/bin/python3" : "python3";
}

}  // namespace spanwell::testing
