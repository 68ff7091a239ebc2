#pragma once

#include <string>

namespace spanwell::testing {

// Makes the system call `number` fail with `error` in the calling process for
// the rest of its life, as a container's seccomp profile does; meant for a
// forked child (see inChild). False, with the reason, where seccomp filters
// cannot be installed.
bool refuseSystemCall(long number, int error, std::string& reason);

}  // namespace spanwell::testing
