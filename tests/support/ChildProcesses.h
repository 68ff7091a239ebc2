#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

// Forked children for what must not outlive a test (mounts, root changes,
// user changes, crashes), and other programs run as independent oracles.
namespace spanwell::testing {

// Runs `body` in a forked child and returns its wait status as waitpid gives
// it, or -1 when the child could not be made or waited for. The body must not
// use gtest assertions: it reports through its return value (0..255).
int waitStatusOfChild(const std::function<int()>& body);

// Runs `body` in a forked child and returns its exit status (its return
// value, 0..255), or -1 when it did not exit normally. The body must not use
// gtest assertions.
int runInChild(const std::function<int()>& body);

// Runs `body` in a forked child that, when the tests run as root, first drops
// to the unprivileged user "nobody" (uid and gid 65534). Returns the child's
// exit status, or -1 when it did not exit normally. The body must not use
// gtest assertions: it reports through its return value (0..255).
int runUnprivileged(const std::function<int()>& body);

// What a forked child reported: a value, or that it could not set up what it
// needed (`supported` false, with the reason).
struct ChildResult {
    bool supported = false;
    int64_t value = 0;
    std::string reason;
};

// Runs `body` in a forked child (for mounts, root changes and user changes
// that must not outlive the test) and returns what it reported. The body
// returns nothing, with a reason, when the system does not allow its setup;
// it must not use gtest assertions. A child that ends otherwise than through
// the body's return (a crash) fails the test.
ChildResult inChild(const std::function<std::optional<int64_t>(std::string& reason)>& body);

// Gives the calling child its own mount namespace, so that its mounts vanish
// with it. False, with the reason, where that is not allowed.
bool privateMounts(std::string& reason);

// Binds the folder `source` onto `target`, in the calling child's own mount
// namespace (see privateMounts). False, with the reason, when that is refused.
bool bindMount(const std::string& source, const std::string& target, std::string& reason);

// Mounts a small tmpfs (32 MB), another file system, on `target`, as bindMount does.
bool mountScratchFileSystem(const std::string& target, std::string& reason);

// Drops the calling child to the unprivileged user "nobody" when it runs as
// root. False, with the reason, when that fails.
bool dropToNobody(std::string& reason);

// Narrows the calling child's processor affinity to the first `count` of the
// processors it may run on, as taskset or a container's CPU set would. False,
// with the reason, when it has fewer or the change is refused.
bool keepProcessors(int count, std::string& reason);

// How another program ended: its exit status (-1 when it was not started or
// did not exit normally) and what it wrote.
struct ProgramRun {
    int status = -1;
    std::string output;
};

// Runs `program` (a path, or a name looked up in PATH) with `arguments`
// passed as they are, without a shell, and waits for it. `output` holds its
// standard output, and its standard error too when `withErrors` is set
// (otherwise that goes where the test's own goes).
ProgramRun runProgram(const std::string& program, const std::vector<std::string>& arguments,
                      bool withErrors = false);

// The Python 3 interpreter to run oracles with: the system's (installed with
// the build tools, and quickest to start) or else the one in PATH.
std::string pythonInterpreter();

}  // namespace spanwell::testing
