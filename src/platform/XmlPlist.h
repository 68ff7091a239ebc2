#pragma once

#include <optional>
#include <string_view>

#include "platform/BinaryPlistValue.h"

namespace spanwell {

// Parses an XML property list ("<plist>" holding one value) into a value
// tree. Strict: nothing when the text is not well formed, holds an element or
// entity it does not know, a document type with an internal subset, an
// encoding other than UTF-8, a number out of range, or goes beyond `limits`.
// "<data>" has no place in the value tree, so a document holding it is
// refused too, as the binary reader's tree refuses one.
// Entities: &lt; &gt; &amp; &quot; &apos; and numeric references.
std::optional<bplist::Value> parseXmlPlist(std::string_view text, bplist::ValueLimits limits = {});

}  // namespace spanwell
