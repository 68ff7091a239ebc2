#pragma once

#include <chrono>
#include <cstddef>
#include <string>
#include <vector>

namespace spanwell {

// How long a tool may run before it is killed and treated as one that could
// not run. Some callers wait on the main thread.
inline constexpr std::chrono::milliseconds processTimeLimit{30'000};

// The most standard output kept, far above what the tools run here print: a
// tool that floods it must not fill the memory before its time is up.
inline constexpr size_t processOutputLimit = size_t{4} << 20;

// Runs the executable at `path` (absolute) with `arguments` passed as they are,
// with no shell, and waits for it. The environment, the working folder and
// standard input are the caller's; standard error is discarded.
//
// When `returnsStatus` is set the result is the exit status in decimal ("0"
// for success; the signal number for a tool ended by a signal); otherwise
// everything the tool wrote to standard output, with invalid UTF-8 replaced
// by U+FFFD. Either way the result is empty when the tool could not be started
// or did not finish within `timeLimit`, and in output mode also when it wrote
// more than processOutputLimit bytes (it is then killed). The status mode
// drops the output as it comes.
std::string runProcess(const std::string& path, const std::vector<std::string>& arguments, bool returnsStatus,
                       std::chrono::milliseconds timeLimit = processTimeLimit);

}  // namespace spanwell
