#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "kit/EarlyWork.h"
#include "kit/Executors.h"
#include "scan/ScanResult.h"

namespace spanwell {

// A read of the saved scan running on the application's workers.
using SavedScanRead = std::shared_ptr<EarlyWork<std::optional<ScanResult>>>;

// Begins reading the user's saved scan on the application's workers, the way
// the store's port reads it. It needs no application object, nor the window's
// libraries: the program begins it first, and the read overlaps the loading of
// the window's code and the window system's set-up; the store takes it over.
SavedScanRead startReadingSavedScan();

// Whether anything is at the saved scan's path `path` (a link is not followed).
bool savedScanIsThere(const std::string& path);

// Reads the saved scan at `path` with `load`, saying on standard error when
// one exists but cannot be used (it then counts as none, and a scan starts).
std::optional<ScanResult> readSavedScan(const std::string& path,
                                        const std::function<std::optional<ScanResult>()>& load);

// Threads for the application store's long jobs, for the rest of the process.
WorkerExecutor& applicationWorkers();

}  // namespace spanwell
