#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "platform/BinaryPlist.h"

// Text conversion between raw path bytes and the UTF-16 strings of a binary
// property list. Bytes that are not valid UTF-8 travel as lone low surrogates
// U+DC80..U+DCFF, one per byte, so any byte string survives a round trip.
namespace spanwell::bplist {

// Appends `raw` as UTF-16 big-endian to `out`; returns the number of UTF-16 units.
uint64_t appendUtf16BE(std::string_view raw, std::string& out);

// Whether every byte is below 0x80; eight bytes at a time.
bool isAscii(std::span<const uint8_t> bytes);

// Decodes UTF-16 big-endian: an escaped byte comes back as that byte, any other
// unpaired surrogate as U+FFFD.
std::string decodeUtf16BE(std::span<const uint8_t> bytes);

// The string's raw bytes, as Reader::string gives them, as text: a view of
// the bytes themselves or of `scratch`, which is overwritten (and grown to
// the largest size a text can take, kept for the next call).
std::string_view textOf(const StringBytes& text, std::string& scratch);

// The same, assigned to `out` (whose capacity is reused; the text takes
// exactly the bytes it needs).
void assignText(const StringBytes& text, std::string& out);

// The most bytes assignText can make of the string: a bound known before
// any copy is made.
uint64_t maxTextSize(const StringBytes& text);

// Whether the string reads as `expected`, without copying it.
bool textEquals(const StringBytes& text, std::string_view expected);

}  // namespace spanwell::bplist
