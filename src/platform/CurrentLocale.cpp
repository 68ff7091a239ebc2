#include "platform/CurrentLocale.h"

#include <memory>
#include <mutex>

#include <unicode/calendar.h>
#include <unicode/datefmt.h>
#include <unicode/dtptngen.h>
#include <unicode/gregocal.h>
#include <unicode/smpdtfmt.h>
#include <unicode/timezone.h>

namespace spanwell {

namespace {

std::mutex localeMutex;
std::optional<icu::Locale> overrideLocale;

std::unique_ptr<icu::Calendar> makeCalendar(Date date) {
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::Calendar> calendar(icu::Calendar::createInstance(currentLocale(), status));
    if (U_FAILURE(status) || !calendar) return nullptr;
    calendar->setTime(date.icuMillis(), status);
    if (U_FAILURE(status)) return nullptr;
    return calendar;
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

std::optional<int> wholeMonthsBetween(Date from, Date to) {
    auto calendar = makeCalendar(from);
    if (!calendar) return std::nullopt;
    UErrorCode status = U_ZERO_ERROR;
    int32_t months = calendar->fieldDifference(to.icuMillis(), UCAL_MONTH, status);
    if (U_FAILURE(status)) return std::nullopt;
    return months;
}

bool isSameDay(Date date, Date now) {
    auto a = makeCalendar(date);
    auto b = makeCalendar(now);
    if (!a || !b) return false;
    UErrorCode status = U_ZERO_ERROR;
    bool same = a->get(UCAL_ERA, status) == b->get(UCAL_ERA, status) &&
                a->get(UCAL_EXTENDED_YEAR, status) == b->get(UCAL_EXTENDED_YEAR, status) &&
                a->get(UCAL_DAY_OF_YEAR, status) == b->get(UCAL_DAY_OF_YEAR, status);
    return U_SUCCESS(status) && same;
}

std::string toUtf8(const icu::UnicodeString& text) {
    std::string out;
    text.toUTF8String(out);
    return out;
}

std::string formatShortTime(Date date) {
    std::unique_ptr<icu::DateFormat> format(
        icu::DateFormat::createTimeInstance(icu::DateFormat::kShort, currentLocale()));
    if (!format) return {};
    icu::UnicodeString text;
    format->format(date.icuMillis(), text);
    return toUtf8(text);
}

std::string formatDateSkeleton(Date date, std::string_view skeleton) {
    UErrorCode status = U_ZERO_ERROR;
    icu::Locale locale = currentLocale();
    std::unique_ptr<icu::DateTimePatternGenerator> generator(
        icu::DateTimePatternGenerator::createInstance(locale, status));
    if (U_FAILURE(status)) return {};
    icu::UnicodeString pattern =
        generator->getBestPattern(icu::UnicodeString::fromUTF8(skeleton), status);
    if (U_FAILURE(status)) return {};
    icu::SimpleDateFormat format(pattern, locale, status);
    if (U_FAILURE(status)) return {};
    icu::UnicodeString text;
    format.format(date.icuMillis(), text);
    return toUtf8(text);
}

}  // namespace spanwell
