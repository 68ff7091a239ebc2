#pragma once

#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/Date.h"
#include "platform/SettingsDocument.h"

namespace spanwell {

// The kinds of setting: each names its key once, says what a stored value
// reads as, and how a value is stored. Settings::get and Settings::put read
// and write through them; every setting of the application is one such entry.
//
// `decode` is given what is stored under the key (nothing when absent) and
// never fails: a value of another type reads as the entry's default.

// A Boolean.
struct BoolSetting {
    using Value = bool;
    std::string_view key;
    bool fallback;

    constexpr bool decode(const std::optional<SettingValue>& stored) const {
        const bool* value = stored ? std::get_if<bool>(&*stored) : nullptr;
        return value ? *value : fallback;
    }
    SettingValue encode(bool value) const { return value; }
};

// A count: a whole number of 0 or more, stored as an integer. A negative
// count reads as 0; a real reads as its whole part; another type as the default.
struct CountSetting {
    using Value = std::int64_t;
    std::string_view key;
    std::int64_t fallback;

    constexpr std::int64_t decode(const std::optional<SettingValue>& stored) const {
        if (!stored) return fallback;
        if (const std::int64_t* whole = std::get_if<std::int64_t>(&*stored)) return *whole < 0 ? 0 : *whole;
        if (const double* real = std::get_if<double>(&*stored)) {
            if (*real != *real) return fallback;
            if (*real < 0) return 0;
            if (*real >= 9.2e18) return std::numeric_limits<std::int64_t>::max();
            return static_cast<std::int64_t>(*real);
        }
        return fallback;
    }
    SettingValue encode(std::int64_t value) const { return value < 0 ? std::int64_t{0} : value; }
};

// A number within [minimum, maximum], stored as an integer or a real. A
// stored number outside the range reads as the nearer bound, so every reader
// acts on the same value the settings window shows.
struct NumberSetting {
    using Value = double;
    std::string_view key;
    double fallback;
    double minimum;
    double maximum;

    constexpr double clamped(double value) const {
        if (value != value) return fallback;  // not a number
        return value < minimum ? minimum : value > maximum ? maximum : value;
    }
    constexpr double decode(const std::optional<SettingValue>& stored) const {
        if (!stored) return fallback;
        if (const double* real = std::get_if<double>(&*stored)) return clamped(*real);
        if (const std::int64_t* whole = std::get_if<std::int64_t>(&*stored))
            return clamped(static_cast<double>(*whole));
        return fallback;
    }
    SettingValue encode(double value) const { return clamped(value); }
};

// A date; nothing when none is stored.
struct DateSetting {
    using Value = std::optional<Date>;
    std::string_view key;

    std::optional<Date> decode(const std::optional<SettingValue>& stored) const {
        const Date* value = stored ? std::get_if<Date>(&*stored) : nullptr;
        return value ? std::optional<Date>(*value) : std::nullopt;
    }
    SettingValue encode(Date value) const { return value; }
};

// A list of texts; empty when none is stored.
struct TextListSetting {
    using Value = std::vector<std::string>;
    std::string_view key;

    std::vector<std::string> decode(const std::optional<SettingValue>& stored) const {
        const auto* value = stored ? std::get_if<std::vector<std::string>>(&*stored) : nullptr;
        return value ? *value : std::vector<std::string>{};
    }
    SettingValue encode(std::vector<std::string> value) const { return value; }
};

}  // namespace spanwell
