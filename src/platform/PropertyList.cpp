/*
 * Reads the top-level dictionary of a property list, sending bytes that begin with the binary
 * magic to the bplist reader and anything else to the XML parser. Entries are then looked up by
 * key with a linear scan.
 */
#include "platform/PropertyList.h"

#include <cstdint>
#include <span>

#include "platform/BinaryPlistReader.h"
#include "platform/XmlPlist.h"

namespace spanwell {

namespace {

std::optional<bplist::Value::Dict> binaryDictionary(std::string_view bytes) {
    auto reader = bplist::Reader::open(
        std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()));
    if (!reader) return {};
    auto view = reader->dict(reader->top());
    if (!view) return {};
    bplist::Value::Dict entries;
    for (uint64_t i = 0; i < view->size(); ++i) {
        auto key = reader->string(view->key(i));
        // A key that is not a string rejects the whole dictionary, while an unreadable value only
        // drops its own entry.
        if (!key) return {};
        if (auto value = reader->value(view->value(i)))
            entries.push_back(bplist::DictEntry{std::move(*key), std::move(*value)});
    }
    return entries;
}

}  // namespace

std::optional<bplist::Value::Dict> readPlistDictionary(std::string_view bytes) {
    if (bytes.starts_with(bplist::format::magic)) return binaryDictionary(bytes);
    auto value = parseXmlPlist(bytes);
    if (!value) return {};
    auto* dict = value->get<bplist::Value::Dict>();
    if (!dict) return {};
    return std::move(*dict);
}

const bplist::Value* findEntry(const bplist::Value::Dict& dict, std::string_view key) {
    // The first match wins, so with duplicate keys the earliest one is returned.
    for (const auto& entry : dict)
        if (entry.key == key) return &entry.value;
    return nullptr;
}

}  // namespace spanwell
