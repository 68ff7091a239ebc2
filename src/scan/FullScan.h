#pragma once

#include <functional>
#include <stop_token>

#include "model/DirectoryNode.h"
#include "scan/FileScanner.h"
#include "scan/ScanProgress.h"
#include "scan/ScanResult.h"
#include "scan/ScanServices.h"

namespace spanwell {

// A complete scan from scratch: the volumes and the device, a walk of the
// scan roots, the cleanable locations, applications, login items, snapshots,
// every other mounted volume that holds no scan root, and the Trash size.
// With more than one volume tree the tree is a root with the empty id named
// after the computer. Both callbacks run on the calling thread. The boot
// volume is read first, since it names the walk's root; the services' hooks
// for the mounted volumes, the device, login items, snapshots and the Trash
// run on a second thread while the boot walk runs. With `lowPriority` the
// disk I/O priority of both threads is lowered for the scan and the calling
// thread's restored afterwards. The excluded folders are read once, before
// the walk, and hold for every walk and for the cleanable locations. Throws
// CancellationError or ScanError when the boot walk or a stage before the
// other volumes fails; another volume that fails is left out.
ScanResult performFullScan(const FileScanner& scanner, const ScanServices& services, bool lowPriority,
                           const FileScanner::ProgressCallback& progress,
                           const FileScanner::PartialTreeCallback& partialTree, std::stop_token stop = {});

}  // namespace spanwell
