// Feeds arbitrary bytes to the XML property-list reader, with the default
// limits and with tight ones; a parsed document must keep within them.
#include <algorithm>
#include <cstdint>
#include <string_view>

#include "platform/XmlPlist.h"

using namespace spanwell;

namespace {

unsigned depthOf(const bplist::Value& value) {
    unsigned deepest = 0;
    if (auto array = value.get<bplist::Value::Array>())
        for (const auto& e : *array) deepest = std::max(deepest, depthOf(e) + 1);
    if (auto dict = value.get<bplist::Value::Dict>())
        for (const auto& e : *dict) deepest = std::max(deepest, depthOf(e.value) + 1);
    return deepest;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string_view text(reinterpret_cast<const char*>(data), size);
    (void)parseXmlPlist(text);
    if (auto tight = parseXmlPlist(text, {.maxDepth = 8, .maxBytes = 1 << 16}))
        if (depthOf(*tight) > 8) __builtin_trap();
    return 0;
}
