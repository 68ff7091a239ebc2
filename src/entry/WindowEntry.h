#pragma once

#include "store/SavedScanRead.h"

// The entry of the window's module: the application from the command line
// on, over the read of the saved scan that the program has begun (it takes
// the read over), or over none (null or empty: it begins one itself, once the
// command line is judged). It ends the process; it does not return.
extern "C" int spanwellWindowMain(int argc, char** argv, spanwell::SavedScanRead* begunRead);

namespace spanwell {

using WindowEntry = int (*)(int argc, char** argv, SavedScanRead* begunRead);
inline constexpr char windowEntryName[] = "spanwellWindowMain";

}  // namespace spanwell
