#include "platform/Localization.h"

#include <cctype>
#include <vector>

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

// Applies "inflect: true" in English: the phrase after the first number
// agrees with it, which takes its last word, the noun ("1 extra copy",
// "2 extra copies"). The number is the run of characters from the first
// digit (or "-") to the next blank, so "1.2K" is not the number 1.
std::string inflect(std::string_view text) {
    size_t numberStart = 0;
    while (numberStart < text.size() && !std::isdigit(static_cast<unsigned char>(text[numberStart])) &&
           text[numberStart] != '-')
        ++numberStart;
    size_t numberEnd = numberStart;
    while (numberEnd < text.size() && text[numberEnd] != ' ') ++numberEnd;
    if (numberEnd == numberStart) return std::string(text);
    const bool singular = text.substr(numberStart, numberEnd - numberStart) == "1";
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
