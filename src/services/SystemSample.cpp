/*
 * Formats the time since boot with ICU's measure formatter, using narrow day, hour and minute
 * units in the current locale.
 */
#include "services/SystemSample.h"

#include <unicode/measfmt.h>
#include <unicode/measunit.h>
#include <unicode/measure.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "platform/CurrentLocale.h"

namespace spanwell {

std::string SystemSample::uptimeText(Date now) const {
    // A boot date in the future clamps to 0, and a non-finite difference also reads as 0.
    double seconds = std::max(0.0, now.since(bootDate));
    if (!std::isfinite(seconds)) seconds = 0;
    // The 9e15-second cap keeps the minute count inside the int64 range.
    auto minutes = static_cast<int64_t>(std::min(seconds, 9.0e15) / 60);
    // Example: 190,000 s is 3,166 minutes, which gives 2 days, 4 hours and 46 minutes.
    int64_t parts[3] = {minutes / 1440, minutes / 60 % 24, minutes % 60};
    UErrorCode status = U_ZERO_ERROR;
    std::vector<icu::Measure> measures;
    for (int i = 0; i < 3; ++i) {
        if (parts[i] == 0) continue;
        icu::MeasureUnit* unit = i == 0 ? icu::MeasureUnit::createDay(status)
                               : i == 1 ? icu::MeasureUnit::createHour(status)
                                        : icu::MeasureUnit::createMinute(status);
        measures.emplace_back(icu::Formattable(static_cast<double>(parts[i])), unit, status);
    }
    // Under a minute still shows a unit.
    if (measures.empty()) measures.emplace_back(icu::Formattable(0.0), icu::MeasureUnit::createMinute(status), status);
    icu::MeasureFormat format(currentLocale(), UMEASFMT_WIDTH_NARROW, status);
    icu::UnicodeString text;
    icu::FieldPosition position;
    format.formatMeasures(measures.data(), static_cast<int32_t>(measures.size()), text, position, status);
    // Any ICU error at any step gives an empty string.
    return U_FAILURE(status) ? std::string() : toUtf8(text);
}

}  // namespace spanwell
