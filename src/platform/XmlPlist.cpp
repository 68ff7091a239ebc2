#include "platform/XmlPlist.h"

#include <charconv>
#include <cstdint>
#include <string>
#include <utility>

namespace spanwell {

namespace {

using bplist::DictEntry;
using bplist::Value;

bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

bool isNameChar(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '_' ||
           c == ':' || c == '.';
}

void appendUtf8(std::string& out, uint32_t cp) {
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

// Days from 1970-01-01 to the given day of the proleptic Gregorian calendar.
int64_t daysFromCivil(int64_t y, unsigned m, unsigned d) {
    y -= m <= 2;
    const int64_t era = (y >= 0 ? y : y - 399) / 400;
    const unsigned yoe = static_cast<unsigned>(y - era * 400);
    const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + static_cast<int64_t>(doe) - 719468;
}

// "YYYY-MM-DDTHH:MM:SSZ", the one form property lists write.
std::optional<Date> parseDate(std::string_view s) {
    if (s.size() != 20 || s[4] != '-' || s[7] != '-' || s[10] != 'T' || s[13] != ':' || s[16] != ':' || s[19] != 'Z')
        return std::nullopt;
    auto number = [&s](size_t at, size_t length) -> std::optional<unsigned> {
        unsigned v = 0;
        for (size_t i = at; i < at + length; ++i) {
            if (s[i] < '0' || s[i] > '9') return std::nullopt;
            v = v * 10 + static_cast<unsigned>(s[i] - '0');
        }
        return v;
    };
    auto year = number(0, 4), month = number(5, 2), day = number(8, 2);
    auto hour = number(11, 2), minute = number(14, 2), second = number(17, 2);
    if (!year || !month || !day || !hour || !minute || !second) return std::nullopt;
    static constexpr unsigned monthDays[] = {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (*month < 1 || *month > 12 || *day < 1 || *day > monthDays[*month - 1] || *hour > 23 || *minute > 59 ||
        *second > 59)
        return std::nullopt;
    const bool leap = (*year % 4 == 0 && *year % 100 != 0) || *year % 400 == 0;
    if (*month == 2 && *day == 29 && !leap) return std::nullopt;
    const int64_t days = daysFromCivil(*year, *month, *day);
    return Date::fromUnix(static_cast<double>(days * 86400 + *hour * 3600 + *minute * 60 + *second));
}

std::optional<Value> parseInteger(std::string_view s) {
    bool negative = false;
    if (!s.empty() && (s.front() == '-' || s.front() == '+')) {
        negative = s.front() == '-';
        s.remove_prefix(1);
    }
    if (s.empty() || s.front() < '0' || s.front() > '9') return std::nullopt;
    uint64_t magnitude = 0;
    auto [end, error] = std::from_chars(s.data(), s.data() + s.size(), magnitude);
    if (error != std::errc() || end != s.data() + s.size()) return std::nullopt;
    if (!negative) {
        if (magnitude <= static_cast<uint64_t>(INT64_MAX)) return Value{static_cast<int64_t>(magnitude)};
        return Value{magnitude};
    }
    if (magnitude > static_cast<uint64_t>(INT64_MAX) + 1) return std::nullopt;
    return Value{static_cast<int64_t>(0 - magnitude)};
}

std::optional<Value> parseReal(std::string_view s) {
    if (!s.empty() && s.front() == '+') s.remove_prefix(1);
    if (s.empty() || s.front() == '+') return std::nullopt;
    double v = 0;
    auto [end, error] = std::from_chars(s.data(), s.data() + s.size(), v);
    if (error != std::errc() || end != s.data() + s.size()) return std::nullopt;
    return Value{v};
}

std::string_view trimmed(std::string_view s) {
    while (!s.empty() && isSpace(s.front())) s.remove_prefix(1);
    while (!s.empty() && isSpace(s.back())) s.remove_suffix(1);
    return s;
}

class Parser {
public:
    Parser(std::string_view text, bplist::ValueLimits limits) : s_(text), limits_(limits) {}

    std::optional<Value> document() {
        if (s_.starts_with("\xEF\xBB\xBF")) pos_ = 3;
        if (!declaration() || !misc()) return std::nullopt;
        if (s_.substr(pos_).starts_with("<!DOCTYPE")) {
            if (!doctype() || !misc()) return std::nullopt;
        }
        Tag plist;
        if (!openTag(plist) || plist.name != "plist") return std::nullopt;
        if (plist.empty) return std::nullopt;  // a property list holds one value
        if (!misc()) return std::nullopt;
        Tag first;
        if (!openTag(first)) return std::nullopt;
        auto value = element(first, 0);
        if (!value || !misc() || !closeTag("plist") || !misc() || pos_ != s_.size()) return std::nullopt;
        return value;
    }

private:
    struct Tag {
        std::string_view name;
        bool empty = false;  // written as <name/>
    };

    bool at(std::string_view text) const { return s_.substr(pos_).starts_with(text); }

    void skipSpace() {
        while (pos_ < s_.size() && isSpace(s_[pos_])) ++pos_;
    }

    // Moves past the first `end` found; false when there is none.
    bool skipPast(std::string_view end) {
        size_t found = s_.find(end, pos_);
        if (found == std::string_view::npos) return false;
        pos_ = found + end.size();
        return true;
    }

    // Whitespace and comments.
    bool misc() {
        for (;;) {
            skipSpace();
            if (!at("<!--")) return true;
            pos_ += 4;
            if (!skipPast("-->")) return false;
        }
    }

    bool declaration() {
        if (!at("<?xml")) return true;
        size_t end = s_.find("?>", pos_);
        if (end == std::string_view::npos) return false;
        std::string_view decl = s_.substr(pos_, end - pos_);
        pos_ = end + 2;
        size_t enc = decl.find("encoding");
        if (enc == std::string_view::npos) return true;
        std::string_view rest = decl.substr(enc + 8);
        size_t quote = rest.find_first_of("\"'");
        if (quote == std::string_view::npos) return false;
        size_t close = rest.find(rest[quote], quote + 1);
        if (close == std::string_view::npos) return false;
        std::string name(rest.substr(quote + 1, close - quote - 1));
        for (char& c : name)
            if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
        return name == "UTF-8" || name == "UTF8" || name == "US-ASCII";
    }

    // An internal subset could define entities; it is refused rather than read.
    bool doctype() {
        size_t end = s_.find('>', pos_);
        if (end == std::string_view::npos) return false;
        if (s_.substr(pos_, end - pos_).find('[') != std::string_view::npos) return false;
        pos_ = end + 1;
        return true;
    }

    // "<name>", "<name/>", or "<plist ...attributes...>" (attributes only there).
    bool openTag(Tag& tag) {
        if (pos_ >= s_.size() || s_[pos_] != '<') return false;
        size_t start = ++pos_;
        while (pos_ < s_.size() && isNameChar(s_[pos_])) ++pos_;
        tag.name = s_.substr(start, pos_ - start);
        if (tag.name.empty()) return false;
        if (tag.name == "plist") {
            if (!attributes()) return false;
        } else {
            skipSpace();
        }
        if (at("/>")) {
            pos_ += 2;
            tag.empty = true;
            return true;
        }
        if (!at(">")) return false;
        ++pos_;
        return true;
    }

    bool attributes() {
        for (;;) {
            size_t before = pos_;
            skipSpace();
            if (at(">") || at("/>")) return true;
            if (pos_ == before) return false;  // attributes are separated by space
            size_t start = pos_;
            while (pos_ < s_.size() && isNameChar(s_[pos_])) ++pos_;
            if (pos_ == start) return false;
            skipSpace();
            if (!at("=")) return false;
            ++pos_;
            skipSpace();
            if (pos_ >= s_.size() || (s_[pos_] != '"' && s_[pos_] != '\'')) return false;
            char quote = s_[pos_++];
            size_t close = s_.find(quote, pos_);
            if (close == std::string_view::npos || s_.substr(pos_, close - pos_).find('<') != std::string_view::npos)
                return false;
            pos_ = close + 1;
        }
    }

    bool closeTag(std::string_view name) {
        if (!at("</")) return false;
        pos_ += 2;
        if (!s_.substr(pos_).starts_with(name)) return false;
        pos_ += name.size();
        skipSpace();
        if (!at(">")) return false;
        ++pos_;
        return true;
    }

    bool spend(uint64_t bytes) {
        if (bytes > limits_.maxBytes - used_) return false;
        used_ += bytes;
        return true;
    }

    // Character data up to the next tag, with entities and CDATA sections
    // resolved; comments are dropped.
    std::optional<std::string> text() {
        std::string out;
        for (;;) {
            if (pos_ >= s_.size()) return std::nullopt;
            char c = s_[pos_];
            if (c == '<') {
                if (at("<![CDATA[")) {
                    size_t end = s_.find("]]>", pos_ + 9);
                    if (end == std::string_view::npos) return std::nullopt;
                    out.append(s_.substr(pos_ + 9, end - pos_ - 9));
                    pos_ = end + 3;
                    continue;
                }
                if (at("<!--")) {
                    pos_ += 4;
                    if (!skipPast("-->")) return std::nullopt;
                    continue;
                }
                if (!spend(out.size())) return std::nullopt;
                return out;
            }
            if (c == '&') {
                if (!entity(out)) return std::nullopt;
                continue;
            }
            out += c;
            ++pos_;
        }
    }

    bool entity(std::string& out) {
        size_t end = s_.find(';', pos_);
        if (end == std::string_view::npos || end - pos_ > 12) return false;
        std::string_view name = s_.substr(pos_ + 1, end - pos_ - 1);
        pos_ = end + 1;
        static constexpr std::pair<std::string_view, char> named[] = {
            {"lt", '<'}, {"gt", '>'}, {"amp", '&'}, {"quot", '"'}, {"apos", '\''}};
        for (const auto& [entityName, character] : named)
            if (name == entityName) {
                out += character;
                return true;
            }
        if (!name.starts_with('#') || name.size() < 2) return false;
        int base = 10;
        name.remove_prefix(1);
        if (name.front() == 'x') {
            base = 16;
            name.remove_prefix(1);
        }
        uint32_t cp = 0;
        auto [next, error] = std::from_chars(name.data(), name.data() + name.size(), cp, base);
        if (name.empty() || error != std::errc() || next != name.data() + name.size()) return false;
        if (cp == 0 || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return false;
        appendUtf8(out, cp);
        return true;
    }

    // The text of a leaf element whose open tag has been read.
    std::optional<std::string> leafText(const Tag& tag) {
        if (tag.empty) return std::string();
        auto content = text();
        if (!content || !closeTag(tag.name)) return std::nullopt;
        return content;
    }

    std::optional<Value> element(const Tag& tag, unsigned depth) {
        if (depth > limits_.maxDepth || !spend(sizeof(Value))) return std::nullopt;
        const std::string_view name = tag.name;
        if (name == "dict") return dict(tag, depth);
        if (name == "array") return array(tag, depth);
        if (name == "true" || name == "false") {
            if (!tag.empty && !closeTag(name)) return std::nullopt;
            return Value{name == "true"};
        }
        auto content = leafText(tag);
        if (!content) return std::nullopt;
        if (name == "string") return Value{std::move(*content)};
        if (name == "integer") return parseInteger(trimmed(*content));
        if (name == "real") return parseReal(trimmed(*content));
        if (name == "date") {
            auto date = parseDate(trimmed(*content));
            if (!date) return std::nullopt;
            return Value{*date};
        }
        return std::nullopt;  // data, uid or an unknown element
    }

    std::optional<Value> array(const Tag& tag, unsigned depth) {
        Value::Array out;
        if (tag.empty) return Value{std::move(out)};
        for (;;) {
            if (!misc()) return std::nullopt;
            if (at("</")) break;
            Tag child;
            if (!openTag(child)) return std::nullopt;
            auto value = element(child, depth + 1);
            if (!value) return std::nullopt;
            out.push_back(std::move(*value));
        }
        if (!closeTag("array")) return std::nullopt;
        return Value{std::move(out)};
    }

    std::optional<Value> dict(const Tag& tag, unsigned depth) {
        Value::Dict out;
        if (tag.empty) return Value{std::move(out)};
        for (;;) {
            if (!misc()) return std::nullopt;
            if (at("</")) break;
            Tag keyTag;
            if (!openTag(keyTag) || keyTag.name != "key" || !spend(sizeof(DictEntry))) return std::nullopt;
            auto key = leafText(keyTag);
            if (!key || !misc()) return std::nullopt;
            Tag valueTag;
            if (!openTag(valueTag)) return std::nullopt;
            auto value = element(valueTag, depth + 1);
            if (!value) return std::nullopt;
            out.push_back({std::move(*key), std::move(*value)});
        }
        if (!closeTag("dict")) return std::nullopt;
        return Value{std::move(out)};
    }

    std::string_view s_;
    size_t pos_ = 0;
    bplist::ValueLimits limits_;
    uint64_t used_ = 0;
};

}  // namespace

std::optional<bplist::Value> parseXmlPlist(std::string_view text, bplist::ValueLimits limits) {
    return Parser(text, limits).document();
}

}  // namespace spanwell
