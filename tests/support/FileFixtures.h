#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

// Files and folders that tests lay out in their temporary folder.
namespace spanwell::testing {

// Makes `path` (and any missing parent) a folder; fails the test otherwise.
void makeFolder(const std::string& path);

// Writes `content` to `path`, creating the missing parent folders.
void writeFixtureFile(const std::string& path, const std::string& content);

// Whether anything is at `path`, without following a link there.
bool existsNoFollow(const std::string& path);

// 512 × the blocks of the object at `path` (not followed); fails the test
// and gives 0 when there is none.
int64_t allocatedBytesOf(const std::string& path);

// Creates (or replaces) `path` with `bytes` allocated on disk by
// posix_fallocate, so that its block count is real; fails the test otherwise.
void allocatedFile(const std::string& path, int64_t bytes);
// The same without gtest assertions, for forked children: false, with errno
// set, when the file cannot be made.
bool makeAllocatedFile(const std::string& path, int64_t bytes);

// A file of `bytes` allocated bytes at `path`, its folders made; returns
// its real allocation.
int64_t sizedFile(const std::string& path, int64_t bytes);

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

}  // namespace spanwell::testing
