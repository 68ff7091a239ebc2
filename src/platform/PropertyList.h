#pragma once

#include <optional>
#include <string_view>

#include "platform/BinaryPlistValue.h"

namespace spanwell {

// The top-level dictionary of a property list held in `bytes`, binary
// ("bplist00") or XML. Nothing when the bytes are neither, or the top object
// is not a dictionary whose keys are all strings. An entry whose value has no
// Value form (data, or a damaged object of a binary file) is left out, so the
// other keys stay readable.
std::optional<bplist::Value::Dict> readPlistDictionary(std::string_view bytes);

// The value of the first entry named `key`; nullptr when there is none.
const bplist::Value* findEntry(const bplist::Value::Dict& dict, std::string_view key);

}  // namespace spanwell
