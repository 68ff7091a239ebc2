/*
 * Reads an XML property list into a bplist Value tree with a hand-written recursive-descent parser
 * over the whole text. document() checks the bytes and skips an optional byte order mark,
 * declaration, comments, processing instructions and a DOCTYPE without internal subset. It then
 * reads one value inside <plist>. value() dispatches on the element name to dict(), array() or a
 * leaf read by content(), which resolves entities, CDATA and line ends before the number, date or
 * base64 check. Each value element, dict key and string text is charged against limits_.maxBytes
 * and nesting against limits_.maxDepth, so an oversized or deeply nested document fails.
 */
#include "platform/XmlPlist.h"

#include <unicode/utf8.h>

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <limits>
#include <string>

#include "base/TextPieces.h"

namespace spanwell {

namespace {

using bplist::DictEntry;
using bplist::Value;
using bplist::ValueLimits;

bool isXmlSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

bool isNameStart(char c) {
    // Any byte of 0x80 or above counts as a name character, so non-ASCII names pass without
    // decoding; document() has already checked that the text is valid UTF-8.
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_' || c == ':' ||
           static_cast<unsigned char>(c) >= 0x80;
}

bool isNameChar(char c) { return isNameStart(c) || (c >= '0' && c <= '9') || c == '-' || c == '.'; }

// The characters XML 1.0 allows in a document.
bool isXmlChar(uint32_t cp) {
    // Surrogates D800–DFFF and FFFE/FFFF fall outside these ranges, so a character reference to
    // one of them fails.
    return cp == 0x9 || cp == 0xA || cp == 0xD || (cp >= 0x20 && cp <= 0xD7FF) || (cp >= 0xE000 && cp <= 0xFFFD) ||
           (cp >= 0x10000 && cp <= 0x10FFFF);
}

bool isValidUtf8(std::string_view s) {
    // ICU's U8_NEXT indexes with int32_t, so a text longer than that index can reach is refused.
    if (s.size() > static_cast<size_t>(std::numeric_limits<int32_t>::max())) return false;
    const auto* bytes = reinterpret_cast<const uint8_t*>(s.data());
    const auto length = static_cast<int32_t>(s.size());
    for (int32_t i = 0; i < length;) {
        UChar32 c;
        // U8_NEXT moves i past one sequence and sets c negative on an ill-formed one, such as an
        // overlong, truncated or surrogate sequence.
        U8_NEXT(bytes, i, length, c);
        if (c < 0) return false;
    }
    return true;
}

void appendUtf8(uint32_t cp, std::string& out) {
    uint8_t buffer[U8_MAX_LENGTH];
    int32_t length = 0;
    // U8_APPEND_UNSAFE does no range check; its one caller, entity(), passes only code points
    // isXmlChar accepted, which take at most U8_MAX_LENGTH bytes.
    U8_APPEND_UNSAFE(buffer, length, static_cast<UChar32>(cp));
    out.append(reinterpret_cast<const char*>(buffer), static_cast<size_t>(length));
}

std::string_view trimmed(std::string_view s) { return trimmedText(s, " \t\n\r"); }

// `s` read in full as a number: an integer in `base`, or a real.
template <class T, class... Format>
bool parseWhole(std::string_view s, T& out, Format... format) {
    if (s.empty()) return false;
    // from_chars takes no leading '+' or whitespace, and `format` is the base for integers or
    // nothing for doubles; the end must reach the last character, so "12abc" fails.
    auto [end, error] = std::from_chars(s.data(), s.data() + s.size(), out, format...);
    return error == std::errc() && end == s.data() + s.size();
}

std::optional<Value> integerValue(std::string_view text) {
    // Example: "-0x10" drops the sign, then the "0x", parses 16 in base 16 and yields -16.
    text = trimmed(text);
    bool negative = false;
    if (!text.empty() && (text.front() == '-' || text.front() == '+')) {
        negative = text.front() == '-';
        text.remove_prefix(1);
    }
    int base = 10;
    // The size must exceed 2, so "0x" alone stays base 10 and then fails to parse.
    if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
        base = 16;
        text.remove_prefix(2);
    }
    uint64_t magnitude = 0;
    // Parsing unsigned lets values up to UINT64_MAX fit, and a second sign as in "--5" fails
    // because from_chars refuses '-' for an unsigned type.
    if (!parseWhole(text, magnitude, base)) return {};
    constexpr auto int64Max = static_cast<uint64_t>(std::numeric_limits<int64_t>::max());
    if (!negative) {
        // Positive values above INT64_MAX stay unsigned instead of wrapping, e.g.
        // 18446744073709551615.
        if (magnitude > int64Max) return Value{magnitude};
        return Value{static_cast<int64_t>(magnitude)};
    }
    // The magnitude of INT64_MIN is one more than INT64_MAX and cannot be negated from an int64_t,
    // so it is built directly; any larger magnitude fails.
    if (magnitude > int64Max + 1) return {};
    if (magnitude == int64Max + 1) return Value{std::numeric_limits<int64_t>::min()};
    return Value{-static_cast<int64_t>(magnitude)};
}

std::optional<Value> realValue(std::string_view text) {
    text = trimmed(text);
    // from_chars accepts a leading '-' but not '+', so one '+' is dropped by hand, and "+-1" is
    // refused since the '-' would otherwise get through.
    if (!text.empty() && text.front() == '+') {
        text.remove_prefix(1);
        if (!text.empty() && text.front() == '-') return {};
    }
    double value = 0;
    if (!parseWhole(text, value)) return {};
    return Value{value};
}

// Days from 1970-01-01 to the given day of the proleptic Gregorian calendar.
int64_t daysFromCivil(int64_t y, unsigned m, unsigned d) {
    // Moving January and February to the end of the previous year puts the leap day last, so the
    // day of year needs no leap test. Example: 1970-01-01 gives y 1969, era 4, yoe 369, doy 306,
    // doe 135080, and 4*146097+135080-719468 = 0.
    y -= m <= 2;
    const int64_t era = (y >= 0 ? y : y - 399) / 400;
    const auto yoe = static_cast<unsigned>(y - era * 400);
    const unsigned doy = (153 * (m > 2 ? m - 3 : m + 9) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + static_cast<int64_t>(doe) - 719468;
}

// "YYYY-MM-DDTHH:MM:SSZ", in UTC.
std::optional<Value> dateValue(std::string_view text) {
    // Only this fixed 20-character form is read; fractional seconds or an offset other than Z make
    // the size or a separator check fail.
    text = trimmed(text);
    if (text.size() != 20 || text[4] != '-' || text[7] != '-' || text[10] != 'T' || text[13] != ':' ||
        text[16] != ':' || text[19] != 'Z')
        return {};
    unsigned year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
    if (!parseWhole(text.substr(0, 4), year) || !parseWhole(text.substr(5, 2), month) ||
        !parseWhole(text.substr(8, 2), day) || !parseWhole(text.substr(11, 2), hour) ||
        !parseWhole(text.substr(14, 2), minute) || !parseWhole(text.substr(17, 2), second))
        return {};
    // February is allowed 29 here, and the leap test below refuses the 29th in other years; e.g.
    // 2100-02-29 fails, since 2100 divides by 100 but not by 400.
    static constexpr unsigned monthDays[] = {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    if (month < 1 || month > 12 || day < 1 || day > monthDays[month - 1] || (month == 2 && day == 29 && !leap) ||
        hour > 23 || minute > 59 || second > 59)
        return {};
    int64_t days = daysFromCivil(year, month, day);
    // Seconds since 1970 as a double; e.g. 1970-01-02T00:00:01Z gives 1*86400+1 = 86401.
    double unix = static_cast<double>(days) * 86400.0 + hour * 3600.0 + minute * 60.0 + second;
    return Value{Date::fromUnix(unix)};
}

// Base64 with any whitespace between the characters and at most two "="
// at the end, in whole groups of four.
bool isBase64(std::string_view text) {
    // The '=' signs count toward the groups of four, so "QQ==" (4) passes and "QQ=" (3) fails; a
    // letter after any '=' fails through the padding > 0 test.
    size_t count = 0, padding = 0;
    for (char c : text) {
        if (isXmlSpace(c)) continue;
        bool alphabet = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '+' ||
                        c == '/';
        if (c == '=') {
            ++padding;
        } else if (!alphabet || padding > 0) {
            return false;
        }
        ++count;
    }
    return padding <= 2 && count % 4 == 0;
}

// s_ is the whole document and p_ the read position. Each method advances p_ past what it consumed
// and returns false on malformed input, and any false aborts the whole parse.
class Parser {
public:
    Parser(std::string_view text, ValueLimits limits) : s_(text), limits_(limits) {}

    std::optional<Value> document() {
        // No XML character is U+0000, so any NUL refuses the document.
        if (s_.find('\0') != std::string_view::npos || !isValidUtf8(s_)) return {};
        eat("\xEF\xBB\xBF");
        // Checking the sixth character keeps "<?xml-stylesheet" from being read as the
        // declaration; skipMisc then accepts it, because its target is longer than "xml".
        if (at("<?xml") && p_ + 5 < s_.size() && (isXmlSpace(s_[p_ + 5]) || s_[p_ + 5] == '?') && !declaration())
            return {};
        if (!skipMisc()) return {};
        if (at("<!DOCTYPE") && (!doctype() || !skipMisc())) return {};
        auto tag = startTag();
        // The root must be a non-empty <plist>; its attributes, version included, are read but not
        // checked.
        if (!tag || tag->name != "plist" || tag->empty || !skipMisc()) return {};
        std::optional<Value> top;
        if (!value(0, top)) return {};
        // Requiring p_ to reach the end refuses anything after </plist> but whitespace, comments
        // and processing instructions, such as a second root.
        if (!skipMisc() || !endTag("plist") || !skipMisc() || p_ != s_.size()) return {};
        return top;
    }

private:
    struct Tag {
        std::string_view name;
        bool empty = false;
    };

    bool at(std::string_view literal) const { return s_.substr(p_, literal.size()) == literal; }

    bool eat(std::string_view literal) {
        if (!at(literal)) return false;
        p_ += literal.size();
        return true;
    }

    bool skipSpace() {
        size_t start = p_;
        while (p_ < s_.size() && isXmlSpace(s_[p_])) ++p_;
        return p_ > start;
    }

    // Moves past `terminator`; false when the text ends first.
    bool skipPast(std::string_view terminator) {
        size_t end = s_.find(terminator, p_);
        if (end == std::string_view::npos) return false;
        p_ = end + terminator.size();
        return true;
    }

    std::string_view name() {
        size_t start = p_;
        if (p_ < s_.size() && isNameStart(s_[p_]))
            while (p_ < s_.size() && isNameChar(s_[p_])) ++p_;
        return s_.substr(start, p_ - start);
    }

    // At "<?": a processing instruction. The "xml" target is reserved for
    // the declaration at the very start.
    bool processingInstruction() {
        p_ += 2;
        std::string_view target = name();
        if (target.empty()) return false;
        // OR-ing 0x20 lowercases ASCII letters, so "xml", "XML" or "xMl" is refused as a target
        // and a second declaration later in the text fails.
        if (target.size() == 3 && (target[0] | 0x20) == 'x' && (target[1] | 0x20) == 'm' &&
            (target[2] | 0x20) == 'l')
            return false;
        return skipPast("?>");
    }

    // Skips whitespace, comments and processing instructions.
    bool skipMisc() {
        for (;;) {
            skipSpace();
            if (eat("<!--")) {
                if (!skipPast("-->")) return false;
            } else if (at("<?")) {
                if (!processingInstruction()) return false;
            } else {
                return true;
            }
        }
    }

    // name = "value" or name = 'value'.
    bool attribute(std::string_view& attributeName, std::string_view& attributeValue) {
        attributeName = name();
        if (attributeName.empty()) return false;
        skipSpace();
        if (!eat("=")) return false;
        skipSpace();
        if (p_ >= s_.size() || (s_[p_] != '"' && s_[p_] != '\'')) return false;
        char quote = s_[p_++];
        size_t end = s_.find(quote, p_);
        if (end == std::string_view::npos) return false;
        attributeValue = s_.substr(p_, end - p_);
        p_ = end + 1;
        // Entity references in the value are kept as written; a raw '<' fails, as in XML.
        return attributeValue.find('<') == std::string_view::npos;
    }

    // <?xml version="1.0" encoding="UTF-8"?>: only UTF-8 is read.
    bool declaration() {
        p_ += 5;
        for (;;) {
            skipSpace();
            if (eat("?>")) return true;
            std::string_view key, text;
            if (!attribute(key, text)) return false;
            // Other keys such as version and standalone are read and ignored.
            if (key == "encoding") {
                std::string lower(text);
                // ASCII-only lowering: "UTF-8" and "utf-8" both pass, and any other encoding fails
                // the document.
                for (char& c : lower) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c);
                if (lower != "utf-8") return false;
            }
        }
    }

    // <!DOCTYPE plist PUBLIC "..." "...">; an internal subset could define
    // entities and is refused.
    bool doctype() {
        p_ += 9;
        char quote = 0;
        // Quoted identifiers may hold '>' or '[' without ending the scan.
        for (; p_ < s_.size(); ++p_) {
            char c = s_[p_];
            if (quote) {
                if (c == quote) quote = 0;
            } else if (c == '"' || c == '\'') {
                quote = c;
            } else if (c == '[') {
                return false;
            } else if (c == '>') {
                ++p_;
                return true;
            }
        }
        return false;
    }

    std::optional<Tag> startTag() {
        if (!eat("<")) return {};
        Tag tag{name()};
        if (tag.name.empty()) return {};
        for (;;) {
            bool spaced = skipSpace();
            if (eat("/>")) {
                tag.empty = true;
                return tag;
            }
            if (eat(">")) return tag;
            std::string_view key, text;
            // An attribute must follow whitespace, so "<a b='1'c='2'>" fails.
            if (!spaced || !attribute(key, text)) return {};
        }
    }

    bool endTag(std::string_view expected) {
        // Whitespace may come before '>' but not between "</" and the name.
        if (!eat("</") || name() != expected) return false;
        skipSpace();
        return eat(">");
    }

    // Character data with XML's line-end normalization; control characters
    // that XML does not allow are refused.
    bool appendText(std::string_view text, std::string& out) {
        for (size_t i = 0; i < text.size(); ++i) {
            char c = text[i];
            // Control bytes other than tab, LF and CR fail; bytes from 0x80 up pass as UTF-8
            // already checked. Example: "a\r\nb\rc" becomes "a\nb\nc".
            if (static_cast<unsigned char>(c) < 0x20 && !isXmlSpace(c)) return false;
            if (c == '\r') {
                out.push_back('\n');
                if (i + 1 < text.size() && text[i + 1] == '\n') ++i;
            } else {
                out.push_back(c);
            }
        }
        return true;
    }

    // At "&": a predefined entity or a character reference.
    bool entity(std::string& out) {
        size_t end = s_.find(';', p_);
        // The bound keeps a stray '&' from consuming text up to a distant ';'; the reference
        // between them may hold at most 11 characters.
        if (end == std::string_view::npos || end - p_ > 12) return false;
        std::string_view ref = s_.substr(p_ + 1, end - p_ - 1);
        p_ = end + 1;
        static constexpr std::pair<std::string_view, char> predefined[] = {
            {"lt", '<'}, {"gt", '>'}, {"amp", '&'}, {"quot", '"'}, {"apos", '\''}};
        for (auto [entityName, c] : predefined) {
            if (ref == entityName) {
                out.push_back(c);
                return true;
            }
        }
        if (ref.size() < 2 || ref[0] != '#') return false;
        uint32_t cp = 0;
        // Only a lowercase 'x' marks hexadecimal, so "&#X41;" fails while "&#x41;" and "&#65;"
        // both append "A".
        bool parsed = ref[1] == 'x' ? parseWhole(ref.substr(2), cp, 16) : parseWhole(ref.substr(1), cp);
        if (!parsed || !isXmlChar(cp)) return false;
        appendUtf8(cp, out);
        return true;
    }

    // The text of a leaf element up to its end tag.
    bool content(std::string_view element, std::string& out) {
        while (p_ < s_.size()) {
            if (s_[p_] == '<') {
                // The first end tag met must close this element, and a child element fails below,
                // so leaf values hold text only.
                if (at("</")) return endTag(element);
                if (eat("<!--")) {
                    if (!skipPast("-->")) return false;
                } else if (eat("<![CDATA[")) {
                    size_t end = s_.find("]]>", p_);
                    if (end == std::string_view::npos || !appendText(s_.substr(p_, end - p_), out)) return false;
                    p_ = end + 3;
                } else if (at("<?")) {
                    if (!processingInstruction()) return false;
                } else {
                    return false;
                }
            } else if (s_[p_] == '&') {
                if (!entity(out)) return false;
            } else {
                size_t end = std::min(s_.find_first_of("<&", p_), s_.size());
                if (!appendText(s_.substr(p_, end - p_), out)) return false;
                p_ = end;
            }
        }
        // Text that ends before the end tag fails.
        return false;
    }

    bool spend(uint64_t bytes) {
        // Written as a subtraction so a huge `bytes` cannot overflow spent_ + bytes; spent_ never
        // exceeds maxBytes, so the subtraction never wraps.
        if (bytes > limits_.maxBytes - spent_) return false;
        spent_ += bytes;
        return true;
    }

    // One value element; `out` stays empty for <data>, which has no Value form.
    bool value(unsigned depth, std::optional<Value>& out) {
        // Each element costs sizeof(Value), even a <data> that is dropped, so a long run of small
        // elements still reaches maxBytes; the root sits at depth 0.
        if (depth > limits_.maxDepth || !spend(sizeof(Value))) return false;
        auto tag = startTag();
        if (!tag) return false;
        if (tag->name == "dict") return dict(*tag, depth, out);
        if (tag->name == "array") return array(*tag, depth, out);
        if (tag->name == "true" || tag->name == "false") {
            // <true/> is the usual form; <true></true> with only whitespace or comments inside is
            // accepted too.
            if (!tag->empty && (!skipMisc() || !endTag(tag->name))) return false;
            out = Value{tag->name == "true"};
            return true;
        }
        std::string text;
        // An empty element gives "", which succeeds for string and data but fails for integer,
        // real and date.
        if (!tag->empty && !content(tag->name, text)) return false;
        if (tag->name == "string") {
            if (!spend(text.size())) return false;
            out = Value{std::move(text)};
        } else if (tag->name == "integer") {
            out = integerValue(text);
        } else if (tag->name == "real") {
            out = realValue(text);
        } else if (tag->name == "date") {
            out = dateValue(text);
        } else if (tag->name == "data") {
            // The base64 is checked but not decoded; returning true with `out` empty makes dict()
            // and array() skip the entry.
            return isBase64(text);
        }
        // A malformed number or date, or an element name none of the branches knows, leaves `out`
        // empty and fails the document.
        return out.has_value();
    }

    bool dict(const Tag& tag, unsigned depth, std::optional<Value>& out) {
        Value::Dict entries;
        // An empty <dict/> skips the loop and gives an empty dictionary.
        while (!tag.empty) {
            if (!skipMisc()) return false;
            if (at("</")) {
                if (!endTag("dict")) return false;
                break;
            }
            auto keyTag = startTag();
            // Each entry is one <key> followed by exactly one value; duplicate keys are both kept,
            // in document order.
            if (!keyTag || keyTag->name != "key") return false;
            std::string key;
            if (!keyTag->empty && !content("key", key)) return false;
            if (!spend(sizeof(DictEntry) + key.size()) || !skipMisc()) return false;
            std::optional<Value> entry;
            if (!value(depth + 1, entry)) return false;
            // A <data> value leaves `entry` empty, so its key is dropped as well.
            if (entry) entries.push_back(DictEntry{std::move(key), std::move(*entry)});
        }
        out = Value{std::move(entries)};
        return true;
    }

    bool array(const Tag& tag, unsigned depth, std::optional<Value>& out) {
        Value::Array elements;
        while (!tag.empty) {
            if (!skipMisc()) return false;
            if (at("</")) {
                if (!endTag("array")) return false;
                break;
            }
            std::optional<Value> element;
            if (!value(depth + 1, element)) return false;
            // A <data> element is left out, so the later elements shift down by one index.
            if (element) elements.push_back(std::move(*element));
        }
        out = Value{std::move(elements)};
        return true;
    }

    // s_ is only a view, so the text must outlive the parse; spent_ sums the bytes charged by
    // spend().
    std::string_view s_;
    size_t p_ = 0;
    ValueLimits limits_;
    uint64_t spent_ = 0;
};

}  // namespace

std::optional<Value> parseXmlPlist(std::string_view text, ValueLimits limits) {
    // A fresh Parser per call, so the position and spent_ start at zero each time.
    return Parser(text, limits).document();
}

}  // namespace spanwell
