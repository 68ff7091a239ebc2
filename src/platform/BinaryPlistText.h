#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

// Text conversion between raw path bytes and the UTF-16 strings of a binary
// property list. Bytes that are not valid UTF-8 travel as lone low surrogates
// U+DC80..U+DCFF, one per byte, so any byte string survives a round trip.
namespace spanwell::bplist {

// Appends `raw` as UTF-16 big-endian to `out`; returns the number of UTF-16 units.
uint64_t appendUtf16BE(std::string_view raw, std::string& out);

// Decodes UTF-16 big-endian: an escaped byte comes back as that byte, any other
// unpaired surrogate as U+FFFD.
std::string decodeUtf16BE(std::span<const uint8_t> bytes);

}  // namespace spanwell::bplist
