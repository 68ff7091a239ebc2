#pragma once

#include <cstdint>

#include "base/SaturatingMath.h"

namespace spanwell {

// A measured size as the screens show it: times the store's sizeScale, as a
// floating-point value, rounded to whole bytes with halves away from zero.
inline int64_t scaledBytes(int64_t measured, double sizeScale) {
    return saturatingRound(static_cast<double>(measured) * sizeScale);
}

}  // namespace spanwell
