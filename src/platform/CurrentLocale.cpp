#include "platform/CurrentLocale.h"

#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>

#include <unicode/calendar.h>
#include <unicode/datefmt.h>
#include <unicode/dtptngen.h>
#include <unicode/gregocal.h>
#include <unicode/reldatefmt.h>
#include <unicode/smpdtfmt.h>
#include <unicode/timezone.h>

namespace spanwell {

namespace {

std::mutex localeMutex;
std::optional<icu::Locale> overrideLocale;

// Building an ICU calendar or date format costs far more than using one (a
// pattern generator alone takes a quarter of a millisecond), and lists show a
// date on every row: each thread keeps those it made, by locale and pattern.
// They follow ICU's default time zone as it was when they were made, which
// ICU itself reads once.
template <class T>
using ThreadCache = std::unordered_map<std::string, std::unique_ptr<T>>;

// The current locale's calendar, set to `date`; nothing when ICU cannot make one.
icu::Calendar* calendarAt(Date date) {
    thread_local ThreadCache<icu::Calendar> calendars;
    icu::Locale locale = currentLocale();
    std::unique_ptr<icu::Calendar>& calendar = calendars[locale.getName()];
    if (!calendar) {
        UErrorCode status = U_ZERO_ERROR;
        calendar.reset(icu::Calendar::createInstance(locale, status));
        if (U_FAILURE(status)) calendar.reset();
        if (!calendar) return nullptr;
    }
    UErrorCode status = U_ZERO_ERROR;
    calendar->setTime(date.icuMillis(), status);
    return U_SUCCESS(status) ? calendar.get() : nullptr;
}

// The current locale's format for an ICU skeleton, or its short time style
// without one; nothing when ICU cannot make it. Failures are not kept, so
// that they are tried again.
const icu::DateFormat* cachedDateFormat(std::optional<std::string_view> skeleton) {
    thread_local ThreadCache<icu::DateFormat> formats;
    icu::Locale locale = currentLocale();
    std::string key = std::string(locale.getName()) + (skeleton ? "|skeleton|" + std::string(*skeleton) : "|time");
    auto found = formats.find(key);
    if (found != formats.end()) return found->second.get();
    std::unique_ptr<icu::DateFormat> format;
    if (!skeleton) {
        format.reset(icu::DateFormat::createTimeInstance(icu::DateFormat::kShort, locale));
    } else {
        UErrorCode status = U_ZERO_ERROR;
        std::unique_ptr<icu::DateTimePatternGenerator> generator(
            icu::DateTimePatternGenerator::createInstance(locale, status));
        if (U_FAILURE(status) || !generator) return nullptr;
        icu::UnicodeString pattern = generator->getBestPattern(icu::UnicodeString::fromUTF8(*skeleton), status);
        if (U_FAILURE(status)) return nullptr;
        format = std::make_unique<icu::SimpleDateFormat>(pattern, locale, status);
        if (U_FAILURE(status)) return nullptr;
    }
    if (!format) return nullptr;
    return formats.emplace(std::move(key), std::move(format)).first->second.get();
}

std::string formatWith(const icu::DateFormat* format, Date date) {
    if (!format) return {};
    icu::UnicodeString text;
    format->format(date.icuMillis(), text);
    return toUtf8(text);
}

}  // namespace

icu::Locale currentLocale() {
    std::lock_guard lock(localeMutex);
    if (overrideLocale) return *overrideLocale;
    icu::Locale locale = icu::Locale::getDefault();
    std::string_view name = locale.getName();
    if (name.empty() || name == "c" || name == "C" || name == "en_US_POSIX" || name == "POSIX")
        return icu::Locale("en_US");
    return locale;
}

void setCurrentLocale(std::string_view name) {
    std::lock_guard lock(localeMutex);
    overrideLocale = icu::Locale(std::string(name).c_str());
}

namespace {

// Whole units of `field` from `from` to `to` in the user's calendar.
std::optional<int> wholeFieldsBetween(Date from, Date to, UCalendarDateFields field) {
    icu::Calendar* calendar = calendarAt(from);
    if (!calendar) return std::nullopt;
    UErrorCode status = U_ZERO_ERROR;
    int32_t count = calendar->fieldDifference(to.icuMillis(), field, status);
    if (U_FAILURE(status)) return std::nullopt;
    return count;
}

}  // namespace

std::optional<int> wholeMonthsBetween(Date from, Date to) { return wholeFieldsBetween(from, to, UCAL_MONTH); }

std::optional<int> wholeDaysBetween(Date from, Date to) { return wholeFieldsBetween(from, to, UCAL_DATE); }

bool isSameDay(Date date, Date now) {
    struct Day {
        int32_t era, year, dayOfYear;
        bool operator==(const Day&) const = default;
    };
    auto dayOf = [](Date moment) -> std::optional<Day> {
        icu::Calendar* calendar = calendarAt(moment);
        if (!calendar) return std::nullopt;
        UErrorCode status = U_ZERO_ERROR;
        Day day{calendar->get(UCAL_ERA, status), calendar->get(UCAL_EXTENDED_YEAR, status),
                calendar->get(UCAL_DAY_OF_YEAR, status)};
        if (U_FAILURE(status)) return std::nullopt;
        return day;
    };
    std::optional<Day> a = dayOf(date);
    std::optional<Day> b = dayOf(now);
    return a && b && *a == *b;
}

std::string formatRelativeDate(Date date, Date now) {
    icu::Calendar* calendar = calendarAt(now);
    if (!calendar) return {};
    // Walks from now toward the date unit by unit; the first unit that differs is the one told.
    const std::pair<UCalendarDateFields, URelativeDateTimeUnit> units[] = {
        {UCAL_YEAR, UDAT_REL_UNIT_YEAR},     {UCAL_MONTH, UDAT_REL_UNIT_MONTH},
        {UCAL_WEEK_OF_YEAR, UDAT_REL_UNIT_WEEK}, {UCAL_DATE, UDAT_REL_UNIT_DAY},
        {UCAL_HOUR_OF_DAY, UDAT_REL_UNIT_HOUR}, {UCAL_MINUTE, UDAT_REL_UNIT_MINUTE},
        {UCAL_SECOND, UDAT_REL_UNIT_SECOND},
    };
    int32_t offset = 0;
    URelativeDateTimeUnit unit = UDAT_REL_UNIT_SECOND;
    for (const auto& [field, relativeUnit] : units) {
        UErrorCode status = U_ZERO_ERROR;
        const int32_t difference = calendar->fieldDifference(date.icuMillis(), field, status);
        if (U_FAILURE(status)) return {};
        if (difference != 0) {
            offset = difference;
            unit = relativeUnit;
            break;
        }
    }
    thread_local ThreadCache<icu::RelativeDateTimeFormatter> formatters;
    const icu::Locale locale = currentLocale();
    std::unique_ptr<icu::RelativeDateTimeFormatter>& formatter = formatters[locale.getName()];
    if (!formatter) {
        UErrorCode status = U_ZERO_ERROR;
        formatter = std::make_unique<icu::RelativeDateTimeFormatter>(locale, nullptr, UDAT_STYLE_LONG,
                                                                      UDISPCTX_CAPITALIZATION_NONE, status);
        if (U_FAILURE(status)) {
            formatter.reset();
            return {};
        }
    }
    icu::UnicodeString text;
    UErrorCode status = U_ZERO_ERROR;
    formatter->format(static_cast<double>(offset), unit, text, status);
    return U_SUCCESS(status) ? toUtf8(text) : std::string();
}

std::string toUtf8(const icu::UnicodeString& text) {
    std::string out;
    text.toUTF8String(out);
    return out;
}

std::string formatShortTime(Date date) { return formatWith(cachedDateFormat(std::nullopt), date); }

std::string formatDateSkeleton(Date date, std::string_view skeleton) {
    return formatWith(cachedDateFormat(skeleton), date);
}

}  // namespace spanwell
