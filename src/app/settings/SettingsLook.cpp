#include "app/settings/SettingsLook.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "model/RawValueEnum.h"

namespace spanwell {

namespace {

constexpr int defaultThreshold = 15;

// The raw value in lower case: every raw value of these choices is one word.
std::string lowerCased(std::string_view text) {
    std::string lower(text);
    for (char& c : lower)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return lower;
}

}  // namespace

std::string caseName(ScanSchedule schedule) { return lowerCased(rawValue(schedule)); }
std::string caseName(AppearancePreference appearance) { return lowerCased(rawValue(appearance)); }

int thresholdSliderPosition(double threshold) {
    if (std::isnan(threshold)) return defaultThreshold;
    return static_cast<int>(std::lround(std::clamp(threshold, double(thresholdMinimum), double(thresholdMaximum))));
}

double thresholdForSliderPosition(int position) {
    const int clamped = std::clamp(position, thresholdMinimum, thresholdMaximum);
    // Halves go up: a position midway between two steps takes the larger.
    const int steps = (clamped + thresholdStep / 2) / thresholdStep;
    return std::clamp(steps * thresholdStep, thresholdMinimum, thresholdMaximum);
}

long long thresholdLabelNumber(double threshold) {
    if (std::isnan(threshold)) return defaultThreshold;
    // 2^63 as a double: every truncated value below it (and at or above its
    // negation) is a whole number of 64 bits.
    constexpr double limit = 9'223'372'036'854'775'808.0;
    if (threshold >= limit) return thresholdMaximum;
    if (threshold < -limit) return thresholdMinimum;
    return static_cast<long long>(std::trunc(threshold));
}

std::string versionText(const std::optional<std::string>& version, const std::optional<std::string>& build) {
    return version.value_or("1.4") + " (" + build.value_or("312") + ")";
}

}  // namespace spanwell
