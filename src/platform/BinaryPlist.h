#pragma once

#include <cstdint>
#include <span>

// Shared vocabulary of the binary property-list ("bplist00") reader and writer.
namespace spanwell::bplist {

// An object's index in the file's offset table.
using ObjectRef = uint64_t;

// A reference that names no object: every reader accessor refuses it.
inline constexpr ObjectRef noObject = UINT64_MAX;

// A string object's stored bytes, read in place: ASCII, or UTF-16 big-endian.
// Lets a decoder compare or size a string before it makes a copy.
struct StringBytes {
    bool ascii = true;
    std::span<const uint8_t> bytes;
};

enum class Type : uint8_t { boolean, integer, real, date, string, array, dict, other };

namespace format {
inline constexpr char magic[] = "bplist00";
inline constexpr uint64_t headerSize = 8;
inline constexpr uint64_t trailerSize = 32;
// Object markers: the high nibble is the kind, the low nibble a size or count.
inline constexpr uint8_t falseMarker = 0x08;
inline constexpr uint8_t trueMarker = 0x09;
inline constexpr uint8_t intMarker = 0x10;
inline constexpr uint8_t realMarker = 0x20;
inline constexpr uint8_t dateMarker = 0x33;
inline constexpr uint8_t asciiMarker = 0x50;
inline constexpr uint8_t utf16Marker = 0x60;
inline constexpr uint8_t arrayMarker = 0xA0;
inline constexpr uint8_t dictMarker = 0xD0;
// A count of 15 or more is written as this nibble followed by an integer object.
inline constexpr uint8_t longCount = 0x0F;
}  // namespace format

}  // namespace spanwell::bplist
