#pragma once

#include <cstdint>

#include "scan/ScanResult.h"

namespace spanwell {

// The body of "snapshot.plist": a version number and the scan.
struct SnapshotEnvelope {
    int64_t version = 0;
    ScanResult scan;

    friend bool operator==(const SnapshotEnvelope&, const SnapshotEnvelope&) = default;
};

}  // namespace spanwell
