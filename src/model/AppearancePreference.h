#pragma once

#include "model/RawValueEnum.h"

namespace spanwell {

// Light, dark or whatever the desktop prefers.
enum class AppearancePreference { system, light, dark };

template <>
struct RawValues<AppearancePreference> {
    static constexpr std::array<std::pair<AppearancePreference, std::string_view>, 3> cases{{
        {AppearancePreference::system, "System"},
        {AppearancePreference::light, "Light"},
        {AppearancePreference::dark, "Dark"},
    }};
};

}  // namespace spanwell
