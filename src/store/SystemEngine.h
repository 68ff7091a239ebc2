#pragma once

#include "platform/Layout.h"
#include "platform/Settings.h"
#include "scan/FileScanner.h"
#include "scan/ScanServices.h"
#include "services/Cleaner.h"

namespace spanwell {

// The engine wired to this machine: the scan drivers' services read the real
// volumes, device, applications, login items, snapshots and Trash, and the
// scanner keeps the installed applications' folders in its size index.

// This system's services for `layout`.
ScanServices systemScanServices(const Layout& layout);

// A scanner over `layout` and `settings` that indexes the applications' places.
FileScanner systemFileScanner(Layout layout, Settings& settings);

// The current user's layout (Layout::current()) and the shared settings.
FileScanner systemFileScanner();

// A Cleaner over `layout` that keeps the folders excluded in `settings` as
// they are now (setting::excludedPaths): every road that cleans takes it from here.
Cleaner systemCleaner(const Layout& layout, const Settings& settings);

}  // namespace spanwell
