// Feeds arbitrary bytes to the XML property-list reader; a document it accepts
// must survive writing in the binary form and reading back.
#include <cstdint>
#include <string_view>

#include "platform/BinaryPlistReader.h"
#include "platform/BinaryPlistWriter.h"
#include "platform/XmlPlist.h"

using namespace spanwell;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    auto value = parseXmlPlist({reinterpret_cast<const char*>(data), size}, {.maxDepth = 100, .maxBytes = 1 << 22});
    if (!value) return 0;
    bplist::MemorySink sink;
    if (!bplist::encodeDocument(sink, [&](bplist::Writer& w) { return bplist::write(w, *value); }))
        __builtin_trap();
    auto reader = bplist::Reader::open(sink.bytes);
    if (!reader || !reader->value(reader->top(), {.maxDepth = 100, .maxBytes = 1 << 24})) __builtin_trap();
    return 0;
}
