#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "base/Date.h"

namespace spanwell {

// A stored value whose shape the settings store does not know (written by
// someone else), as compact JSON text. It is kept as it is when the file is
// rewritten.
struct UntypedSetting {
    std::string json;
    friend bool operator==(const UntypedSetting&, const UntypedSetting&) = default;
};

// A setting keeps its type: Boolean, integer, real, text, list of texts, date.
using SettingValue =
    std::variant<bool, std::int64_t, double, std::string, std::vector<std::string>, Date, UntypedSetting>;
using SettingValues = std::map<std::string, SettingValue, std::less<>>;

// The settings file is a JSON object, one member per key:
//   Boolean, integer, real    true, 42, 42.0 (a real always has a "." or an exponent)
//   text                      "abc", or {"bytes": [99, 255]} when the bytes are not UTF-8
//   list of texts             ["a", {"bytes": [255]}]
//   date                      {"date": seconds since 2001}
// Any other member is read as an UntypedSetting.
//
// Nothing when `bytes` is not such a document: not JSON, not an object at the
// top, or nested too deeply.
std::optional<SettingValues> parseSettingsDocument(std::string_view bytes);

// The document for `values`; nothing when a key is not UTF-8 or a value is not
// in its stored form (see storedSettingValue).
std::optional<std::string> serializeSettingsDocument(const SettingValues& values);

// The value as the store keeps it: an UntypedSetting whose JSON has a known
// shape becomes that typed value. Nothing for what the file cannot hold: a
// real or date that is not finite, an UntypedSetting that is not JSON.
std::optional<SettingValue> storedSettingValue(SettingValue value);

// Whether `key` can name a setting (JSON member names are UTF-8).
bool isValidSettingKey(std::string_view key);

}  // namespace spanwell
