/*
 * Finds the running program's folder from the /proc/self/exe link, and loads one symbol from a
 * shared object. Each dlopen or dlsym failure is turned into a text in error.
 */
#include "platform/LoadedModule.h"

#include <dlfcn.h>
#include <limits.h>
#include <unistd.h>

namespace spanwell {

std::string programFolder() {
    char path[PATH_MAX];
    const ssize_t length = ::readlink("/proc/self/exe", path, sizeof path);
    // readlink writes no terminator and truncates silently, so a result that fills the buffer is
    // treated as unknown.
    if (length <= 0 || static_cast<size_t>(length) >= sizeof path) return {};
    std::string program(path, static_cast<size_t>(length));
    const size_t slash = program.rfind('/');
    return slash == std::string::npos ? std::string() : program.substr(0, slash);
}

void* loadModuleSymbol(const std::string& path, const char* name, std::string& error) {
    void* module = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!module) {
        const char* why = ::dlerror();
        error = why ? why : path + ": cannot be loaded";
        return nullptr;
    }
    ::dlerror();
    void* symbol = ::dlsym(module, name);
    if (!symbol) {
        const char* why = ::dlerror();
        error = why ? why : path + ": no " + name;
    }
    return symbol;
}

}  // namespace spanwell
