#pragma once

#include <optional>
#include <string_view>

#include "platform/BinaryPlistValue.h"

namespace spanwell {

// Reads an XML property list: a UTF-8 document whose root element is <plist>
// holding exactly one value (dict, array, string, integer, real, true, false,
// date). Strict: anything that is not well-formed, an unknown element, text
// where none belongs, a number or date that does not parse, a document type
// with an internal subset (entity definitions), another encoding, invalid
// UTF-8 or a NUL byte gives nothing. Comments, processing instructions and CDATA sections
// are accepted where XML allows them; the five predefined entities and
// character references are decoded, and line ends in text become "\n".
//
// Integers are decimal or "0x" hexadecimal; those above INT64_MAX read as
// uint64_t, as in the binary reader. Dates take the form
// "YYYY-MM-DDTHH:MM:SSZ". <data> is checked as base64 but has no Value form:
// a dictionary entry or array element holding it is left out, and a document
// that is only data gives nothing. Keys are kept in document order, repeated
// ones included. `limits` bound the nesting depth and the tree's memory.
std::optional<bplist::Value> parseXmlPlist(std::string_view text, bplist::ValueLimits limits = {});

}  // namespace spanwell
