#pragma once

#include "base/Date.h"

namespace spanwell::testing {

// The moment of a wall-clock time in the process's time zone (TZ), built by the
// calendar so that tests can name real calendar dates across month ends and
// daylight-saving changes.
Date localDate(int year, int month, int day, int hour = 12, int minute = 0);

}  // namespace spanwell::testing
