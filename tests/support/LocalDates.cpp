/*
 * Converts a local wall-clock time into a Date through an ICU Gregorian calendar in the default
 * time zone.
 */
#include "support/LocalDates.h"

#include <memory>
#include <stdexcept>

#include <unicode/gregocal.h>
#include <unicode/timezone.h>

namespace spanwell::testing {

Date localDate(int year, int month, int day, int hour, int minute) {
    UErrorCode status = U_ZERO_ERROR;
    icu::GregorianCalendar calendar(icu::TimeZone::createDefault(), status);
    calendar.clear();
    // ICU months start at 0, so March is 2; clear() zeroes milliseconds and other fields.
    calendar.set(year, month - 1, day, hour, minute, 0);
    UDate millis = calendar.getTime(status);
    if (U_FAILURE(status)) throw std::runtime_error("bad calendar date");
    return Date::fromUnix(millis / 1000.0);
}

}  // namespace spanwell::testing
