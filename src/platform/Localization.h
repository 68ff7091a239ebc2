#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>
#include <variant>

#include <unicode/locid.h>

namespace spanwell {

// User-visible texts are looked up by their English text. Only English ships
// today, so a lookup gives the key itself (in this build's wording, see
// PlatformWording.h); the Qt shell loads its own
// translations for the screens.
std::string localized(std::string_view key);

// An argument of a formatted key: a text for "%@", an integer for "%lld" / "%d".
using LocalizedArg = std::variant<std::string, long long>;

// Looks up `key` and fills its placeholders in order. The markup
// "^[TEXT](inflect: true)" makes the noun that ends TEXT agree with the
// number in it ("1 agent", "3 agents", "2 launch agents") by the plural
// rules of English, the language of the texts, whatever the user's locale.
std::string localizedFormat(std::string_view key, std::initializer_list<LocalizedArg> args);

// The plural category ICU's rules of `language` give the number a text shows:
// one of its keywords "zero", "one", "two", "few", "many", "other". Only a
// plain decimal numeral ("3", "1.5") counts here; a count is never negative,
// and a number shown with a sign or abbreviated ("-1", "1.2K", "1,2 Tsd.")
// takes "other", the form every language has.
std::string pluralCategory(std::string_view shownNumber, const icu::Locale& language);

// English plural of a noun ("agent" → "agents", "copy" → "copies").
std::string englishPlural(std::string_view noun);

}  // namespace spanwell
