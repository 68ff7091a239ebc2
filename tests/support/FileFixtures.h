#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace spanwell::fixtures {

// Creates (or replaces) `path` with `bytes` allocated on disk by
// posix_fallocate, so that its block count is real; fails the test otherwise.
void allocatedFile(const std::string& path, int64_t bytes);
// The same without gtest assertions, for forked children: false, with errno
// set, when the file cannot be made.
bool makeAllocatedFile(const std::string& path, int64_t bytes);

// Creates (or replaces) `path`, and any missing folders above it, as a sparse
// file of `bytes` logical bytes: zeros but for the `marks` (offset, byte).
// Its modification time is `unixTime` (seconds, fraction kept) when given.
void sparseFile(const std::string& path, int64_t bytes, const std::vector<std::pair<int64_t, char>>& marks = {},
                std::optional<double> unixTime = std::nullopt);

// The SHA-256 of the whole file at `path`, computed apart from the code under
// test; all zeros when it cannot be read.
std::array<unsigned char, 32> sha256OfFile(const std::string& path);

// Creates `depth` nested folders named `name` below `folder`, each made
// relative to its parent's descriptor so the chain may outgrow PATH_MAX.
// Calls `atEachLevel(fd, level)` in every new folder (level 1 is the top).
void deepChain(const std::string& folder, const std::string& name, int depth,
               const std::function<void(int fd, int level)>& atEachLevel = {});

// Removes everything below and including `path` without following links and
// without path-length limits.
void removeTree(const std::string& path);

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
// it must not use gtest assertions.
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

}  // namespace spanwell::fixtures
