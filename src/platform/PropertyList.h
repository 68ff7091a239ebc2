#pragma once

#include <optional>
#include <string_view>

#include "platform/BinaryPlistValue.h"

namespace spanwell {

// A property list in either form a file may hold: binary ("bplist00") or
// XML. Nothing when it is damaged, holds a value the tree cannot carry, or
// goes beyond `limits`.
std::optional<bplist::Value> parsePropertyList(std::string_view bytes, bplist::ValueLimits limits = {});

}  // namespace spanwell
