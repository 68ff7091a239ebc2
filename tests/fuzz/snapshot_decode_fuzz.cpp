// Drives the saved-scan decoder with arbitrary bytes. Whatever it accepts must
// be written again and read back to the same tree and counts.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "scan/SnapshotCoding.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace spanwell;
    auto envelope = decodeSnapshotEnvelope(std::span(data, size));
    if (!envelope) return 0;
    bplist::MemorySink sink;
    if (!encodeSnapshotEnvelope(sink, *envelope)) std::abort();
    auto again = decodeSnapshotEnvelope(sink.bytes);
    if (!again || again->version != envelope->version) std::abort();
    const ScanResult& a = envelope->scan;
    const ScanResult& b = again->scan;
    if (!(*a.tree == *b.tree) || a.sizeIndex != b.sizeIndex || a.fsEventsSinceId != b.fsEventsSinceId ||
        a.largeFiles.size() != b.largeFiles.size() || a.apps.size() != b.apps.size())
        std::abort();
    return 0;
}
