/*
 * Spawns a tool with posix_spawn, sending its standard output into a close-on-exec pipe and its
 * standard error to /dev/null, then reads the pipe until end of file. Next it reaps the child,
 * killing it first when the deadline passed or the output grew too large. A single deadline taken
 * from timeLimit covers both reading and waiting. The helpers above runProcess serve only it.
 */
#include "services/ProcessRunner.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>

#include <unicode/unistr.h>

// Passed to posix_spawn so the tool inherits the caller's environment.
extern char** environ;

namespace spanwell {

namespace {

std::string repairedUtf8(const std::string& bytes) {
    std::string out;
    // ICU replaces invalid UTF-8 sequences with U+FFFD on the way in.
    icu::UnicodeString::fromUTF8(bytes).toUTF8String(out);
    return out;
}

int64_t millisecondsLeft(std::chrono::steady_clock::time_point deadline) {
    // Zero or negative once the deadline has passed.
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    return left.count();
}

// Reads the pipe to its end, appending the bytes to `out` when it is given,
// else dropping them. False when the deadline passed first, or when `out`
// would grow past processOutputLimit.
bool readUntilEnd(int fd, std::string* out, std::chrono::steady_clock::time_point deadline) {
    char buffer[64 * 1024];
    for (;;) {
        int64_t left = millisecondsLeft(deadline);
        if (left <= 0) return false;
        pollfd p{fd, POLLIN, 0};
        // Waits at most one second at a time, so the deadline is checked again: with 2500 ms left,
        // poll waits 1000.
        int ready = poll(&p, 1, static_cast<int>(std::min<int64_t>(left, 1000)));
        if (ready < 0 && errno == EINTR) continue;
        if (ready < 0) return true;  // nothing more can be read
        if (ready == 0) continue;
        ssize_t n = read(fd, buffer, sizeof buffer);
        if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
        // A read of 0 is end of file: every write end of the pipe is closed.
        if (n <= 0) return true;
        if (!out) continue;
        // Checked before appending: with the kept output 10 bytes under the limit, a 64 KiB read
        // fails the call.
        if (out->size() + static_cast<size_t>(n) > processOutputLimit) return false;
        out->append(buffer, static_cast<size_t>(n));
    }
}

}  // namespace

std::string runProcess(const std::string& path, const std::vector<std::string>& arguments, bool returnsStatus,
                       std::chrono::milliseconds timeLimit) {
    int pipeFds[2];
    // Close-on-exec keeps both pipe ends out of the child; the dup onto standard output gives it a
    // descriptor without that flag.
    if (pipe2(pipeFds, O_CLOEXEC) != 0) return {};

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipeFds[1], STDOUT_FILENO);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);

    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(path.c_str()));
    for (const std::string& a : arguments) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);

    pid_t pid = -1;
    int spawnError = posix_spawn(&pid, path.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    // The parent must drop its write end, or the read never sees end of file.
    close(pipeFds[1]);
    if (spawnError != 0) {
        close(pipeFds[0]);
        return {};
    }

    auto deadline = std::chrono::steady_clock::now() + timeLimit;
    std::string output;
    // The status alone needs none of the output.
    bool finished = readUntilEnd(pipeFds[0], returnsStatus ? nullptr : &output, deadline);
    close(pipeFds[0]);

    int status = 0;
    if (finished) {
        // The output has ended; the tool may still take a moment to exit.
        for (;;) {
            // WNOHANG with 2 ms pauses keeps this wait within the same deadline.
            pid_t done = waitpid(pid, &status, WNOHANG);
            if (done == pid) break;
            if (done < 0 && errno != EINTR) return {};
            if (millisecondsLeft(deadline) <= 0) {
                finished = false;
                break;
            }
            usleep(2000);
        }
    }
    if (!finished) {
        // The blocking wait after SIGKILL reaps the child so none is left behind.
        kill(pid, SIGKILL);
        while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
        return {};
    }

    if (returnsStatus) {
        if (WIFEXITED(status)) return std::to_string(WEXITSTATUS(status));
        // A tool ended by SIGKILL gives "9", the same text as exit status 9.
        if (WIFSIGNALED(status)) return std::to_string(WTERMSIG(status));
        return {};
    }
    return repairedUtf8(output);
}

}  // namespace spanwell
