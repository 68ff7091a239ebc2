#include "platform/PropertyList.h"

#include <cstdint>
#include <span>

#include "platform/BinaryPlistReader.h"
#include "platform/XmlPlist.h"

namespace spanwell {

std::optional<bplist::Value> parsePropertyList(std::string_view bytes, bplist::ValueLimits limits) {
    if (!bytes.starts_with(bplist::format::magic)) return parseXmlPlist(bytes, limits);
    auto reader = bplist::Reader::open(
        std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()));
    if (!reader) return std::nullopt;
    return reader->value(reader->top(), limits);
}

}  // namespace spanwell
