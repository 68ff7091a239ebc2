#pragma once

#include <cmath>
#include <cstdint>
#include <limits>

#include "base/SaturatingMath.h"

namespace spanwell {

// A measured size as the screens show it: times the store's sizeScale, as a
// floating-point value, rounded to whole bytes with halves away from zero.
inline int64_t scaledBytes(int64_t measured, double sizeScale) {
    return saturatingRound(static_cast<double>(measured) * sizeScale);
}

// A byte amount held as a floating-point value (a live counter, an average, a
// chart value) as the screens format it: truncated toward zero, held at the
// ends of int64_t; not a number gives 0.
inline int64_t wholeBytes(double bytes) {
    if (std::isnan(bytes)) return 0;
    const double whole = std::trunc(bytes);
    // 2^63 is exactly representable; every double below it converts safely.
    if (whole >= 9223372036854775808.0) return std::numeric_limits<int64_t>::max();
    if (whole <= -9223372036854775808.0) return std::numeric_limits<int64_t>::min();
    return static_cast<int64_t>(whole);
}

}  // namespace spanwell
