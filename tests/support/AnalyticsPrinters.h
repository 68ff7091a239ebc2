#pragma once

#include <ostream>

#include "services/AnalyticsClient.h"

namespace spanwell {

// Readable failure messages.
inline void PrintTo(const AnalyticsError& error, std::ostream* out) { *out << error.type << ": " << error.message; }

}  // namespace spanwell
