#pragma once

#include <string_view>

namespace spanwell {

// Texts whose English wording names another platform's tools or places, with
// the words this Linux build shows instead. Each text stays one lookup key, so
// callers and translations use the original key; `localized` applies the
// table. Any other text is returned as it is.
std::string_view linuxWording(std::string_view key);

}  // namespace spanwell
