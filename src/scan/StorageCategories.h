#pragma once

#include <cstdint>
#include <vector>

#include "model/ScanRecords.h"
#include "platform/Layout.h"
#include "scan/ScanResult.h"

namespace spanwell {

// The layout's category rows measured from the size index, plus "Other" for
// what `totalBytes` (the measured boot-volume tree) leaves over when that is
// at least 1 byte. Rows of 0 bytes are dropped; the rest are sorted largest
// first, equal sizes in table order. A folder missing from the index counts 0.
std::vector<StorageCategory> storageCategories(const SizeIndex& sizeIndex, int64_t totalBytes,
                                               const Layout& layout);

}  // namespace spanwell
