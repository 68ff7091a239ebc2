#pragma once

#include <string>

namespace spanwell {

// The folder of the running program's file, links resolved; empty when it
// cannot be told.
std::string programFolder();

// Loads the shared object at `path` for the rest of the process, binding all
// its symbols now, and returns the address of its symbol `name`. Null when
// either fails; `error` then says why.
void* loadModuleSymbol(const std::string& path, const char* name, std::string& error);

}  // namespace spanwell
