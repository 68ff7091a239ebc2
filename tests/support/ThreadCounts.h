#pragma once

#include <cstddef>

namespace spanwell::testing {

// The threads of this process, as the system lists them.
size_t threadsOfThisProcess();

// The count of this process's threads once it holds still: a thread just
// joined may stay listed a moment longer, until the system has reaped it.
// A thread is made and ended first: a sanitizer's runtime starts a thread of
// its own when the process makes its first, which would else count later.
size_t settledThreadCount();

// Whether this process comes to have `expected` threads within a few seconds.
bool comesToThreads(size_t expected);

}  // namespace spanwell::testing
