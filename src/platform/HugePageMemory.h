#pragma once

#include <cstddef>

namespace spanwell {

// The size of the huge pages the kernel gives anonymous memory.
inline constexpr size_t hugePageBytes = size_t{2} << 20;

// Zero-filled anonymous memory of `bytes` bytes that starts on a huge-page
// boundary. When `bytes` is a whole number of huge pages the kernel is asked
// to back it with them: one fault for each, where small pages fault once
// every 4 KiB. Throws std::bad_alloc; freed with munmap(start, bytes).
void* mapOnHugePageBoundary(size_t bytes);

}  // namespace spanwell
