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

// Applies "inflect: true": the first word after the first number agrees with it.
std::string inflect(std::string_view text) {
    size_t digitsStart = 0;
    while (digitsStart < text.size() && !std::isdigit(static_cast<unsigned char>(text[digitsStart])) &&
           text[digitsStart] != '-')
        ++digitsStart;
    size_t digitsEnd = digitsStart;
    if (digitsEnd < text.size() && text[digitsEnd] == '-') ++digitsEnd;
    while (digitsEnd < text.size() && std::isdigit(static_cast<unsigned char>(text[digitsEnd])))
        ++digitsEnd;
    if (digitsEnd == digitsStart) return std::string(text);
    bool singular = text.substr(digitsStart, digitsEnd - digitsStart) == "1";
    size_t wordStart = digitsEnd;
    while (wordStart < text.size() && text[wordStart] == ' ') ++wordStart;
    size_t wordEnd = wordStart;
    while (wordEnd < text.size() && std::isalpha(static_cast<unsigned char>(text[wordEnd]))) ++wordEnd;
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
