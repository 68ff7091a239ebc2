#pragma once

#include <optional>
#include <string>
#include <string_view>

#include <unicode/locid.h>

#include "base/Date.h"

namespace spanwell {

// The user's current locale, as ICU reads it from the environment (LC_ALL,
// LC_MESSAGES, LANG). The POSIX "C" locale counts as English (United States).
icu::Locale currentLocale();
// Replaces the current locale for the rest of the process (tests, tools).
void setCurrentLocale(std::string_view name);

// Whole calendar months from `from` to `to` in the user's calendar and time
// zone, rounded toward zero (negative when `to` is earlier); nothing when the
// calendar cannot tell.
std::optional<int> wholeMonthsBetween(Date from, Date to);
// Whole calendar days from `from` to `to` in the same way.
std::optional<int> wholeDaysBetween(Date from, Date to);
// Whether `date` falls on the same calendar day as `now` in the user's time zone.
bool isSameDay(Date date, Date now);

// The locale's short time style ("3:42 PM" in English (United States)).
std::string formatShortTime(Date date);
// The date in the locale's best pattern for an ICU skeleton, such as "MMMd"
// ("Mar 5"), "MMMy" ("Mar 2024") or "MMMdjmm" ("Mar 5, 3:42 PM").
std::string formatDateSkeleton(Date date, std::string_view skeleton);

// `date` relative to `now` in words, in the largest calendar unit in which
// they differ (years, months, weeks, days, hours, minutes, seconds), named
// where the locale has a name ("yesterday", "last week", "now") and else
// counted in full words ("3 hours ago", "in 2 minutes"). Empty when ICU
// cannot format it.
std::string formatRelativeDate(Date date, Date now);

// ICU text to UTF-8.
std::string toUtf8(const icu::UnicodeString& text);

}  // namespace spanwell
