#include "platform/Localization.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cstdint>
#include <memory>
#include <system_error>
#include <unordered_map>
#include <vector>

#include <unicode/numberformatter.h>
#include <unicode/plurrule.h>

#include "platform/PlatformWording.h"

namespace spanwell {

namespace {

std::string argumentText(const LocalizedArg& arg) {
    if (const auto* text = std::get_if<std::string>(&arg)) return *text;
    return std::to_string(std::get<long long>(arg));
}

// Replaces "%@", "%lld", "%ld", "%d" and "%%" in order of appearance.
std::string substitute(std::string_view pattern, const std::vector<LocalizedArg>& args) {
    std::string out;
    size_t next = 0;
    for (size_t i = 0; i < pattern.size(); ++i) {
        if (pattern[i] != '%' || i + 1 >= pattern.size()) {
            out += pattern[i];
            continue;
        }
        std::string_view rest = pattern.substr(i + 1);
        size_t length = 0;
        if (rest.starts_with("@") || rest.starts_with("d")) length = 1;
        else if (rest.starts_with("ld")) length = 2;
        else if (rest.starts_with("lld")) length = 3;
        if (rest.starts_with("%")) {
            out += '%';
            ++i;
        } else if (length > 0) {
            if (next < args.size()) out += argumentText(args[next++]);
            i += length;
        } else {
            out += '%';
        }
    }
    return out;
}

// The language of the texts `localized` gives: English, the only one shipped.
// Their counted nouns follow its plural rules whatever the user's locale, so
// that an English text never reads "0 item" where French would say "0 élément".
const icu::Locale& textLanguage() {
    static const icu::Locale english("en");
    return english;
}

// ICU's plural rules of a language; each thread keeps those it made.
const icu::PluralRules* pluralRules(const icu::Locale& language) {
    thread_local std::unordered_map<std::string, std::unique_ptr<icu::PluralRules>> rules;
    std::unique_ptr<icu::PluralRules>& found = rules[language.getName()];
    if (!found) {
        UErrorCode status = U_ZERO_ERROR;
        found.reset(icu::PluralRules::forLocale(language, status));
        if (U_FAILURE(status)) found.reset();
    }
    return found.get();
}

// Whether `text` is a plain decimal numeral: digits, and at most one "."
// with digits after it.
bool isPlainNumeral(std::string_view text) {
    size_t point = text.find('.');
    std::string_view whole = text.substr(0, point);
    std::string_view fraction = point == std::string_view::npos ? std::string_view() : text.substr(point + 1);
    auto allDigits = [](std::string_view part) {
        return !part.empty() &&
               std::all_of(part.begin(), part.end(), [](char c) { return std::isdigit(static_cast<unsigned char>(c)); });
    };
    return allDigits(whole) && (point == std::string_view::npos || allDigits(fraction));
}

// Applies "inflect: true" to an English phrase: the phrase after the first
// number agrees with it, which takes its last word, the noun ("1 extra copy",
// "2 extra copies"). The number is the run of characters from the first digit
// (or "-") to the next blank, so "1.2K" is not the number 1.
std::string inflect(std::string_view text) {
    size_t numberStart = 0;
    while (numberStart < text.size() && !std::isdigit(static_cast<unsigned char>(text[numberStart])) &&
           text[numberStart] != '-')
        ++numberStart;
    size_t numberEnd = numberStart;
    while (numberEnd < text.size() && text[numberEnd] != ' ') ++numberEnd;
    if (numberEnd == numberStart) return std::string(text);
    const bool singular = pluralCategory(text.substr(numberStart, numberEnd - numberStart), textLanguage()) == "one";
    size_t wordEnd = text.size();
    while (wordEnd > numberEnd && !std::isalpha(static_cast<unsigned char>(text[wordEnd - 1]))) --wordEnd;
    size_t wordStart = wordEnd;
    while (wordStart > numberEnd && std::isalpha(static_cast<unsigned char>(text[wordStart - 1]))) --wordStart;
    if (singular || wordEnd == wordStart) return std::string(text);
    return std::string(text.substr(0, wordStart)) +
           englishPlural(text.substr(wordStart, wordEnd - wordStart)) + std::string(text.substr(wordEnd));
}

}  // namespace

std::string localized(std::string_view key) { return std::string(linuxWording(key)); }

std::string pluralCategory(std::string_view shownNumber, const icu::Locale& language) {
    static constexpr const char* other = "other";
    const icu::PluralRules* rules = pluralRules(language);
    if (!rules || !isPlainNumeral(shownNumber)) return other;
    size_t point = shownNumber.find('.');
    // A whole count, as nearly every counted noun has, asks the rules directly:
    // a number formatter made per text costs several times the rest of it.
    int64_t whole = 0;
    if (point == std::string_view::npos && shownNumber.size() <= 15 &&
        std::from_chars(shownNumber.data(), shownNumber.data() + shownNumber.size(), whole).ec == std::errc()) {
        std::string out;
        return rules->select(static_cast<double>(whole)).toUTF8String(out);
    }
    // Formatted with as many decimals as shown, so that "1.0" keeps the
    // fraction digit the rules look at.
    int decimals = point == std::string_view::npos ? 0 : static_cast<int>(shownNumber.size() - point - 1);
    UErrorCode status = U_ZERO_ERROR;
    icu::number::FormattedNumber number =
        icu::number::NumberFormatter::withLocale(language)
            .precision(icu::number::Precision::minMaxFraction(decimals, decimals))
            .formatDecimal(icu::StringPiece(shownNumber.data(), static_cast<int32_t>(shownNumber.size())), status);
    icu::UnicodeString keyword = rules->select(number, status);
    if (U_FAILURE(status)) return other;
    std::string out;
    return keyword.toUTF8String(out);
}

std::string englishPlural(std::string_view noun) {
    if (noun.empty()) return {};
    auto endsWith = [&](std::string_view suffix) { return noun.ends_with(suffix); };
    if (endsWith("s") || endsWith("x") || endsWith("z") || endsWith("ch") || endsWith("sh"))
        return std::string(noun) + "es";
    if (noun.size() > 1 && noun.back() == 'y' &&
        std::string_view("aeiou").find(noun[noun.size() - 2]) == std::string_view::npos)
        return std::string(noun.substr(0, noun.size() - 1)) + "ies";
    return std::string(noun) + "s";
}

std::string localizedFormat(std::string_view key, std::initializer_list<LocalizedArg> args) {
    std::string text = substitute(localized(key), std::vector<LocalizedArg>(args));
    // "^[…](inflect: true)" markup, possibly several times in one text.
    static constexpr std::string_view open = "^[";
    static constexpr std::string_view close = "](inflect: true)";
    std::string out;
    size_t pos = 0;
    while (true) {
        size_t start = text.find(open, pos);
        size_t end = start == std::string::npos ? std::string::npos : text.find(close, start);
        if (end == std::string::npos) {
            out += text.substr(pos);
            break;
        }
        out += text.substr(pos, start - pos);
        out += inflect(std::string_view(text).substr(start + open.size(), end - start - open.size()));
        pos = end + close.size();
    }
    return out;
}

}  // namespace spanwell
