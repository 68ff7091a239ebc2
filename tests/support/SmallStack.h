#pragma once

#include <cstddef>
#include <functional>

namespace spanwell::testing {

// Runs `body` on a thread with a stack of `bytes` and waits for it, so that a
// test shows that work does not recurse once per level whatever the build.
// What the body throws is thrown again here, on the calling thread.
void runOnSmallStack(const std::function<void()>& body, size_t bytes = 512 * 1024);

}  // namespace spanwell::testing
