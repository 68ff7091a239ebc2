#include "store/SavedScanRead.h"

#include <sys/stat.h>

#include <cstdio>
#include <utility>

#include "platform/MappedFile.h"
#include "platform/ThreadCrew.h"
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
    // The threads that share the copy of a file in memory are made here, by
    // the program's own thread before it loads the window's libraries: made
    // by the worker, they would wait for the load to end. They end with the
    // read's job, once the saved scan is handed over.
    auto copyHelpers = std::make_shared<ThreadCrew>(MappedFile::copyHelperThreads);
    return EarlyWork<std::optional<ScanResult>>::start(
        applicationWorkers(), Priority::userInitiated, [path = std::move(path), copyHelpers] {
            return readSavedScan(path, [&] { return SnapshotStore::loadFrom(path, copyHelpers.get()); });
        });
}

WorkerExecutor& applicationWorkers() {
    static auto* workers = new ThreadWorkers;
    return *workers;
}

}  // namespace spanwell
