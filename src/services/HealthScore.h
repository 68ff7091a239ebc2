#pragma once

#include "scan/ScanResult.h"
#include "services/SystemSample.h"

namespace spanwell {

// The storage health score, 0…100: a base value from the boot volume's free
// ratio and the memory pressure, less penalties for swap use, cleanable bytes
// and enabled login items. Pure; callable from any thread.
int healthScore(const ScanResult& scan, const SystemSample& sample);

}  // namespace spanwell
