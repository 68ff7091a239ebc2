// spanwell: the desktop application. This program begins reading the saved
// scan, then loads the window's code, a module of its own: Qt and the
// libraries it brings take tens of milliseconds to load and bind, which the
// read now overlaps instead of waiting for.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "entry/WindowEntry.h"
#include "platform/LoadedModule.h"
#include "store/SavedScanRead.h"

using namespace spanwell;

namespace {

// Where the window's module lies: in the library folder the install gives it,
// reached from this program's folder; in a build folder, beside the program.
// Empty when the program's folder cannot be told.
std::string windowModulePath() {
    const std::string folder = programFolder();
    if (folder.empty()) return {};
    const std::string installed = folder + "/" SPANWELL_WINDOW_MODULE_FROM_PROGRAM "/" SPANWELL_WINDOW_MODULE;
    if (::access(installed.c_str(), F_OK) == 0) return installed;
    return folder + "/" SPANWELL_WINDOW_MODULE;
}

}  // namespace

int main(int argc, char** argv) {
    // A command line with options is judged before anything is read: it may
    // ask only for the help or the version.
    SavedScanRead savedScanRead = argc <= 1 ? startReadingSavedScan() : nullptr;
    const std::string module = windowModulePath();
    std::string error = "the program's own folder cannot be told";
    const auto entry =
        module.empty() ? nullptr : reinterpret_cast<WindowEntry>(loadModuleSymbol(module, windowEntryName, error));
    if (!entry) {
        std::fprintf(stderr, "spanwell: cannot load the window's code: %s\n", error.c_str());
        std::fflush(stderr);
        // The read may still run on its worker: nothing is torn down.
        std::_Exit(1);
    }
    return entry(argc, argv, &savedScanRead);
}
