#include "model/Formatters.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <string_view>
#include <unordered_map>
#include <variant>

#include <unicode/numberformatter.h>
#include <unicode/unistr.h>

#include "platform/CurrentLocale.h"
#include "platform/Localization.h"
#include "platform/Paths.h"

namespace spanwell {

namespace {

using icu::number::LocalizedNumberFormatter;
using icu::number::NumberFormatter;
using icu::number::Precision;
using icu::number::UnlocalizedNumberFormatter;

// Building an ICU formatter costs about fifty times more than using one, and
// lists format thousands of rows, so each thread keeps the ones it made.
const LocalizedNumberFormatter& cachedFormatter(const std::string& style,
                                                const std::function<UnlocalizedNumberFormatter()>& make) {
    thread_local std::unordered_map<std::string, LocalizedNumberFormatter> cache;
    icu::Locale locale = currentLocale();
    std::string key = std::string(locale.getName()) + '|' + style;
    auto found = cache.find(key);
    if (found == cache.end()) found = cache.emplace(key, make().locale(locale)).first;
    return found->second;
}

struct Formatted {
    std::string text;
    double rounded = 0;  // the value as shown, for choosing the unit and the singular
};

Formatted format(const LocalizedNumberFormatter& formatter, std::variant<int64_t, double> value) {
    UErrorCode status = U_ZERO_ERROR;
    icu::number::FormattedNumber result =
        std::holds_alternative<int64_t>(value) ? formatter.formatInt(std::get<int64_t>(value), status)
                                               : formatter.formatDouble(std::get<double>(value), status);
    if (U_FAILURE(status)) return {};
    Formatted out;
    out.text = toUtf8(result.toString(status));
    std::string decimal = result.toDecimalNumber<std::string>(status);
    if (U_FAILURE(status)) return {};
    out.rounded = std::strtod(decimal.c_str(), nullptr);
    return out;
}

constexpr std::array<std::string_view, 9> byteUnits = {"bytes", "KB", "MB", "GB", "TB",
                                                       "PB",    "EB", "ZB", "YB"};

Formatted formatInByteUnit(size_t unit, std::variant<int64_t, double> value) {
    const auto& formatter = cachedFormatter("bytes" + std::to_string(unit), [unit] {
        int fractionDigits = unit <= 1 ? 0 : unit == 2 ? 1 : 2;
        return NumberFormatter::with()
            .scale(icu::number::Scale::powerOfTen(-3 * static_cast<int32_t>(unit)))
            .precision(Precision::maxFraction(fractionDigits))
            .roundingMode(UNUM_ROUND_HALFEVEN);
    });
    return format(formatter, value);
}

std::string formatByteAmount(std::variant<int64_t, double> value) {
    double magnitude = std::abs(std::visit([](auto v) { return static_cast<double>(v); }, value));
    size_t unit = 0;
    for (double next = 1000; unit + 1 < byteUnits.size() && magnitude >= next; next *= 1000) ++unit;
    Formatted shown = formatInByteUnit(unit, value);
    // 999,999 bytes rounds to "1,000 KB"; the next unit says it as "1 MB".
    if (std::abs(shown.rounded) >= 1000 && unit + 1 < byteUnits.size())
        shown = formatInByteUnit(++unit, value);
    if (shown.rounded == 0) return localized("Zero KB");
    if (unit == 0 && std::abs(shown.rounded) == 1) return shown.text + " byte";
    return shown.text + " " + std::string(byteUnits[unit]);
}

// The home folder that displayPath abbreviates. Resolving it takes system
// calls (links on the way, the password database) and views show a path on
// every row they paint, so it is resolved once, and again only when HOME
// names another folder (as tests and tools make it do).
std::shared_ptr<const std::string> displayHome() {
    static std::mutex mutex;
    static std::string resolvedFor;  // the HOME it was resolved for; "" when unset
    static std::shared_ptr<const std::string> home;
    const char* variable = std::getenv("HOME");
    std::string_view current = variable ? variable : "";
    std::lock_guard lock(mutex);
    if (!home || current != resolvedFor) {
        home = std::make_shared<const std::string>(homeDirectory());
        resolvedFor = current;
    }
    return home;
}

}  // namespace

std::string formatBytes(int64_t bytes) { return formatByteAmount(bytes); }

std::string formatByteRate(double bytesPerSecond) {
    if (!std::isfinite(bytesPerSecond)) bytesPerSecond = 0;
    return formatByteAmount(bytesPerSecond) + "/s";
}

std::string formatDecimal(int fractionDigits, double value) {
    int digits = std::clamp(fractionDigits, 0, 999);
    const auto& formatter = cachedFormatter("decimal" + std::to_string(digits), [digits] {
        return NumberFormatter::with().precision(Precision::fixedFraction(digits)).roundingMode(UNUM_ROUND_HALFEVEN);
    });
    return format(formatter, value).text;
}

std::string formatOneDecimal(double value) { return formatDecimal(1, value); }

std::string formatWholeNumber(double value) { return formatDecimal(0, value); }

std::string formatSignedCount(int64_t value) {
    if (value >= 0) return "+" + std::to_string(value);
    // Negating in unsigned arithmetic keeps the most negative value exact.
    return "\u2212" + std::to_string(0 - static_cast<uint64_t>(value));
}

std::string formatCompactCount(int64_t value) {
    const auto& formatter = cachedFormatter("compact", [] {
        return NumberFormatter::with().notation(icu::number::Notation::compactShort()).roundingMode(UNUM_ROUND_HALFEVEN);
    });
    return format(formatter, value).text;
}

bool prepareScreenFormat(size_t step) {
    // The ones the dashboard and the status line show first, most likely first.
    constexpr int64_t amounts[] = {int64_t{400} << 30, int64_t{2} << 40, int64_t{300} << 20, 5'000, 10};
    constexpr size_t steps = 2 + std::size(amounts);
    if (step >= steps) return false;
    for (int use = 0; use < 3; ++use) {
        if (step == 0) formatShortTime(Date::now());
        else if (step == 1) formatCompactCount(123'456 + use);
        else formatBytes(amounts[step - 2] + use);
    }
    return true;
}

std::string displayPath(std::string_view path, std::string_view home) {
    while (!home.empty() && home.back() == '/') home.remove_suffix(1);
    // An empty or "/" home would turn every path into "~…" and say nothing.
    if (home.empty() || !path.starts_with(home)) return std::string(path);
    // "/home/u2" is not inside "/home/u".
    if (path.size() > home.size() && path[home.size()] != '/') return std::string(path);
    return "~" + std::string(path.substr(home.size()));
}

std::string displayPath(const FileURL& url) {
    return displayText(displayPath(url.path, *displayHome()));
}

std::string displayText(std::string_view bytes) {
    std::string shown;
    icu::UnicodeString::fromUTF8(icu::StringPiece(bytes.data(), static_cast<int32_t>(bytes.size())))
        .toUTF8String(shown);
    return shown;
}

}  // namespace spanwell
