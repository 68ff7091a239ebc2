#pragma once

#include <dlfcn.h>

#include <string>

namespace spanwell {

// The folder of the running program's file, links resolved; empty when it
// cannot be told.
std::string programFolder();

// Loads the shared object at `path` for the rest of the process, binding all
// its symbols now, and returns the address of its symbol `name`. Null when
// either fails; `error` then says why.
void* loadModuleSymbol(const std::string& path, const char* name, std::string& error);

// Points `function` at the symbol `name` of the loaded library `handle`
// (from dlopen), as the type the library's header gives it; false when the
// library lacks it.
template <typename Function>
bool findFunction(void* handle, const char* name, Function& function) {
    function = reinterpret_cast<Function>(::dlsym(handle, name));
    return function != nullptr;
}

}  // namespace spanwell
