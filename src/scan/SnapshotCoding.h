#pragma once

#include <cstdint>
#include <optional>
#include <span>

#include "platform/BinaryPlistWriter.h"
#include "scan/ScanResult.h"

namespace spanwell {

// The body of "snapshot.plist": a version number and the scan.
struct SnapshotEnvelope {
    int64_t version = 0;
    ScanResult scan;
};

// Writes the envelope as a binary property list: records as dictionaries keyed
// by field name in field order, optional fields left out when absent, URLs as
// {"relative": "file://…"}. False when the sink failed.
bool encodeSnapshotEnvelope(bplist::Sink& sink, const SnapshotEnvelope& envelope);

// Reads an envelope strictly: every required key present with the right type,
// anything else makes the whole file unusable. Damaged input of any kind gives
// nothing, without deep recursion or allocations beyond the file's own size.
std::optional<SnapshotEnvelope> decodeSnapshotEnvelope(std::span<const uint8_t> bytes);

}  // namespace spanwell
