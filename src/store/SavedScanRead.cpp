#include "store/SavedScanRead.h"

#include <sys/stat.h>

#include <cstdio>
#include <utility>

#include "scan/SnapshotStore.h"

namespace spanwell {

bool savedScanIsThere(const std::string& path) {
    struct stat status {};
    return ::lstat(path.c_str(), &status) == 0;
}

std::optional<ScanResult> readSavedScan(const std::string& path,
                                        const std::function<std::optional<ScanResult>()>& load) {
    // Asked before the load, which sets a damaged file aside.
    const bool existed = savedScanIsThere(path);
    std::optional<ScanResult> saved = load ? load() : std::nullopt;
    if (!saved && existed)
        std::fprintf(stderr, "Spanwell: the saved scan %s cannot be read; a new scan starts\n", path.c_str());
    return saved;
}

SavedScanRead startReadingSavedScan() {
    // Named here: the worker reads no environment, which the window system's
    // set-up may change meanwhile.
    std::string path = SnapshotStore::fileURL();
    return EarlyWork<std::optional<ScanResult>>::start(
        applicationWorkers(), Priority::userInitiated, [path = std::move(path)] {
            return readSavedScan(path, [&path] { return SnapshotStore::loadFrom(path); });
        });
}

WorkerExecutor& applicationWorkers() {
    static auto* workers = new ThreadWorkers;
    return *workers;
}

}  // namespace spanwell
