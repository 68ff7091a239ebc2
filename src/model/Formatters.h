#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "base/FileURL.h"

namespace spanwell {

// The short texts every screen shows. Locale-dependent output follows
// currentLocale() at the moment of the call; all functions may be called from
// any thread.

// A byte count in decimal units (1 KB = 1,000 bytes): the largest unit in which
// the rounded value is at least 1; bytes and KB without fraction digits, MB with
// at most one, GB and above with at most two (ties to even, trailing zeros
// dropped). 0 reads "Zero KB", 1 reads "1 byte". Negative counts keep their sign
// and take the unit of their magnitude.
std::string formatBytes(int64_t bytes);
// As formatBytes, followed by "/s". A rate that is not a finite number reads as zero.
std::string formatByteRate(double bytesPerSecond);

// Exactly `fractionDigits` fraction digits (clamped to 0…999), locale grouping
// and decimal separator, ties to even.
std::string formatDecimal(int fractionDigits, double value);
std::string formatOneDecimal(double value);
std::string formatWholeNumber(double value);

// "+12", "+0", "−5" (U+2212): plain ASCII digits without grouping.
std::string formatSignedCount(int64_t value);
// The locale's short compact notation ("1.2K", "15K", "1.5M" in English).
std::string formatCompactCount(int64_t value);

// Makes, on this thread, the `step`-th of the formats a first screen shows
// (the short time, compact counts, byte amounts from bytes to TB), so that
// their first use costs no more than any other: making one costs about a
// millisecond, and ICU compiles a number format only at its third use.
// False, making nothing, past the last step.
bool prepareScreenFormat(size_t step);

// Bytes as display text: invalid UTF-8 sequences become U+FFFD.
std::string displayText(std::string_view bytes);

// A path with the current user's home folder shown as "~". Invalid UTF-8 is
// shown as U+FFFD. The home folder (see homeDirectory) is resolved at the
// first call and kept while $HOME stays the same.
std::string displayPath(const FileURL& url);
// The rule behind displayPath: `path` inside `home` (equal to it, or followed by
// "/") gets "~" in place of `home`; anything else is returned unchanged.
std::string displayPath(std::string_view path, std::string_view home);

}  // namespace spanwell
