/*
 * Reads and edits desktop-entry key files while keeping each line's own text, so a file written
 * back differs only in the values set. parse splits the text into Line records, marking headers
 * and entries with their group's index and each entry's value as a span of its raw text. The
 * getters find the last matching entry and decode its escapes. setRawValue rewrites or inserts
 * lines, and text joins them again. splitExecLine separately cuts an Exec value into arguments.
 */
#include "platform/DesktopEntry.h"

#include <algorithm>
#include <cstddef>

namespace spanwell {

namespace {

// The blanks a key file ignores around names and values.
bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\v' || c == '\f' || c == '\r'; }

// The unsigned cast keeps UTF-8 bytes above 0x7F, which are negative as char, from counting as
// control bytes.
bool isControl(char c) { return static_cast<unsigned char>(c) < 0x20 || c == 0x7F; }

bool isPlainName(std::string_view name) {
    if (name.empty()) return false;
    for (char c : name)
        if (c == '[' || c == ']' || isControl(c)) return false;
    return true;
}

// "Key" or "Key[locale]", without blanks at either end of the key.
bool splitKey(std::string_view text, std::string_view& key, std::string_view& locale) {
    // Without '[' the whole text is the key. Example: "Name[de]" gives key "Name" and locale "de".
    // "Name[de" fails for its last byte, and "Name[]" fails because an empty locale is not a plain
    // name.
    size_t open = text.find('[');
    key = text.substr(0, open);
    locale = {};
    if (open != std::string_view::npos) {
        if (text.back() != ']') return false;
        locale = text.substr(open + 1, text.size() - open - 2);
        if (!isPlainName(locale)) return false;
    }
    // The edge test matters for localized keys: "Name [de]" leaves the key "Name " after the
    // split, which is refused.
    return isPlainName(key) && key.front() != ' ' && key.back() != ' ';
}

// Decodes the escapes of a value; a list is split at each ";" not escaped.
std::optional<std::vector<std::string>> decode(std::string_view raw, bool asList) {
    // Fails on a backslash at the end, on an unknown escape, or on an escaped ';' in a plain
    // string. Example as a list: a;b\;c; gives "a" and "b;c".
    std::vector<std::string> pieces;
    std::string current;
    for (size_t i = 0; i < raw.size(); ++i) {
        char c = raw[i];
        if (c == ';' && asList) {
            pieces.push_back(std::move(current));
            current.clear();
            continue;
        }
        if (c != '\\') {
            current.push_back(c);
            continue;
        }
        if (++i == raw.size()) return {};
        switch (raw[i]) {
            case 's': current.push_back(' '); break;
            case 'n': current.push_back('\n'); break;
            case 't': current.push_back('\t'); break;
            case 'r': current.push_back('\r'); break;
            case '\\': current.push_back('\\'); break;
            case ';':
                if (!asList) return {};
                current.push_back(';');
                break;
            default: return {};
        }
    }
    // A plain string yields exactly one piece, even an empty one, and string() reads it with
    // front(). A list drops only the empty piece after a final ';', so "a;;b" still keeps an empty
    // middle piece.
    if (!asList || !current.empty()) pieces.push_back(std::move(current));
    return pieces;
}

}  // namespace

std::optional<DesktopEntryFile> DesktopEntryFile::parse(std::string_view text) {
    // Text holding a NUL byte is refused whole.
    if (text.find('\0') != std::string_view::npos) return {};
    DesktopEntryFile file;
    file.endsWithNewline_ = !text.empty() && text.back() == '\n';
    // One final newline is remembered and cut off so that splitting yields no empty last line, and
    // text() puts it back.
    if (file.endsWithNewline_) text.remove_suffix(1);
    // An empty text gives a file with no lines. A lone "\n" goes on to keep one empty line, so
    // text() returns "\n" again.
    if (text.empty() && !file.endsWithNewline_) return file;
    // Index of the group now being read; npos until the first header, and an entry before it fails
    // the parse.
    size_t current = npos;
    for (size_t begin = 0;;) {
        size_t end = std::min(text.find('\n', begin), text.size());
        Line line{std::string(text.substr(begin, end - begin))};
        begin = end + 1;

        std::string_view body = line.raw;
        // A CR before the newline stays in raw, so text() restores CRLF, but is kept out of the
        // value span.
        if (!body.empty() && body.back() == '\r') body.remove_suffix(1);
        size_t start = 0;
        while (start < body.size() && isBlank(body[start])) ++start;
        std::string_view content = body.substr(start);

        // Only blanks may precede '#'. Comment and blank lines keep just their raw text.
        if (content.empty() || content.front() == '#') {
            // A blank line or a comment.
        } else if (content.front() == '[') {
            size_t close = content.find(']');
            if (close == std::string_view::npos) return {};
            std::string_view name = content.substr(1, close - 1);
            // Only spaces and tabs may follow the closing bracket; anything else fails the whole
            // parse.
            for (char c : content.substr(close + 1))
                if (c != ' ' && c != '\t') return {};
            if (!isPlainName(name)) return {};
            auto known = file.groupIndex(name);
            // A repeated header reopens its group rather than adding one, so group names stay
            // unique and later entries join the first group of that name.
            current = known ? *known : file.groups_.size();
            if (!known) file.groups_.emplace_back(name);
            line.isHeader = true;
            line.group = current;
        } else {
            size_t equals = content.find('=');
            // A line that is neither blank, comment, header nor key=value makes the whole text
            // unreadable.
            if (equals == std::string_view::npos || current == npos) return {};
            std::string_view keyText = content.substr(0, equals);
            while (!keyText.empty() && isBlank(keyText.back())) keyText.remove_suffix(1);
            std::string_view key, locale;
            if (!splitKey(keyText, key, locale)) return {};
            // Offsets are into raw, leading blanks included. Blanks after '=' are skipped, but
            // trailing ones stay in the value. Example: "  Name = a b " gives valueStart 9, so the
            // value is "a b ".
            size_t valueStart = start + equals + 1;
            while (valueStart < body.size() && isBlank(body[valueStart])) ++valueStart;
            line.group = current;
            line.key = key;
            line.locale = locale;
            line.valueStart = valueStart;
            line.valueEnd = body.size();
        }
        file.lines_.push_back(std::move(line));
        if (end == text.size()) break;
    }
    return file;
}

std::optional<size_t> DesktopEntryFile::groupIndex(std::string_view group) const {
    for (size_t i = 0; i < groups_.size(); ++i)
        if (groups_[i] == group) return i;
    return {};
}

bool DesktopEntryFile::hasGroup(std::string_view group) const { return groupIndex(group).has_value(); }

const DesktopEntryFile::Line* DesktopEntryFile::lastEntry(std::string_view group, std::string_view key,
                                                          std::string_view locale) const {
    auto index = groupIndex(group);
    if (!index) return nullptr;
    // Searching from the end makes the last of duplicate keys win. An empty locale matches only
    // the unlocalized entry, never a localized one.
    for (auto line = lines_.rbegin(); line != lines_.rend(); ++line)
        if (line->group == *index && !line->isHeader && line->key == key && line->locale == locale) return &*line;
    return nullptr;
}

std::optional<std::string> DesktopEntryFile::rawValue(std::string_view group, std::string_view key,
                                                      std::string_view locale) const {
    const Line* line = lastEntry(group, key, locale);
    if (!line) return {};
    return line->raw.substr(line->valueStart, line->valueEnd - line->valueStart);
}

std::optional<std::string> DesktopEntryFile::string(std::string_view group, std::string_view key,
                                                    std::string_view locale) const {
    auto raw = rawValue(group, key, locale);
    if (!raw) return {};
    auto decoded = decode(*raw, false);
    if (!decoded) return {};
    return std::move(decoded->front());
}

std::optional<bool> DesktopEntryFile::boolean(std::string_view group, std::string_view key) const {
    auto raw = rawValue(group, key);
    if (!raw) return {};
    std::string_view text = *raw;
    while (!text.empty() && isBlank(text.back())) text.remove_suffix(1);
    if (text == "true" || text == "1") return true;
    if (text == "false" || text == "0") return false;
    return {};
}

std::optional<std::vector<std::string>> DesktopEntryFile::stringList(std::string_view group,
                                                                     std::string_view key) const {
    auto raw = rawValue(group, key);
    if (!raw) return {};
    return decode(*raw, true);
}

bool DesktopEntryFile::setRawValue(std::string_view group, std::string_view key, std::string_view value) {
    auto index = groupIndex(group);
    // A newline, CR or NUL would split or end the line. The length of 3 makes the NUL part of the
    // set rather than the end of the literal.
    if (!index || value.find_first_of(std::string_view("\n\r\0", 3)) != std::string_view::npos) return false;
    size_t insertAfter = npos;
    bool rewritten = false;
    for (size_t i = 0; i < lines_.size(); ++i) {
        Line& line = lines_[i];
        if (line.group != *index) continue;
        if (line.isHeader) {
            // insertAfter becomes the group's last entry, or, while it has none, its last header,
            // so a new key lands after that point.
            if (insertAfter == npos || lines_[insertAfter].isHeader) insertAfter = i;
            continue;
        }
        insertAfter = i;
        // Every unlocalized line of the key in the group is rewritten, not only the last, so
        // duplicates agree; localized variants stay.
        if (line.key != key || !line.locale.empty()) continue;
        // Only the value span is replaced, so the key's spelling, the blanks around '=' and any CR
        // are kept.
        line.raw.replace(line.valueStart, line.valueEnd - line.valueStart, value);
        line.valueEnd = line.valueStart + value.size();
        rewritten = true;
    }
    if (rewritten) return true;
    // A new line is written with no blanks. Example: key Exec, value x gives raw "Exec=x",
    // valueStart 5, valueEnd 6. The group has a header, so insertAfter is set.
    Line line{std::string(key) + "=" + std::string(value), *index};
    line.key = key;
    line.valueStart = key.size() + 1;
    line.valueEnd = line.raw.size();
    lines_.insert(lines_.begin() + static_cast<std::ptrdiff_t>(insertAfter + 1), std::move(line));
    return true;
}

std::string DesktopEntryFile::text() const {
    std::string out;
    for (size_t i = 0; i < lines_.size(); ++i) {
        // Lines are joined with '\n' only between them; the final newline is added below when the
        // file had one.
        if (i > 0) out.push_back('\n');
        out += lines_[i].raw;
    }
    if (endsWithNewline_) out.push_back('\n');
    return out;
}

// Splits at unquoted spaces, tabs and newlines. Inside double quotes a backslash escapes only ",
// `, $ and itself and is kept before anything else. Outside quotes it takes the next character
// literally.
std::optional<std::vector<std::string>> splitExecLine(std::string_view exec) {
    std::vector<std::string> arguments;
    std::string current;
    bool inArgument = false;  // something, even an empty quoted text, was read
    for (size_t i = 0; i < exec.size(); ++i) {
        char c = exec[i];
        if (c == ' ' || c == '\t' || c == '\n') {
            // Between runs of blanks inArgument is false, so no empty arguments appear, while ""
            // still makes one.
            if (inArgument) arguments.push_back(std::move(current));
            current.clear();
            inArgument = false;
        } else if (c == '"') {
            inArgument = true;
            for (++i;; ++i) {
                // An unclosed quote makes the line unreadable, as does a backslash at the end
                // below.
                if (i == exec.size()) return {};
                char q = exec[i];
                if (q == '"') break;
                if (q == '\\' && i + 1 < exec.size() && std::string_view("\"`$\\").find(exec[i + 1]) != std::string_view::npos)
                    q = exec[++i];
                current.push_back(q);
            }
        } else if (c == '\\') {
            if (++i == exec.size()) return {};
            current.push_back(exec[i]);
            inArgument = true;
        } else if (c == '%' && i + 1 < exec.size()) {
            // A field code; at login no file, URL or icon is passed.
            if (exec[++i] == '%') {
                // "%%" gives a literal '%'. Any other field code is dropped with no argument of
                // its own, so "app %U" gives just "app" and "a%fb" gives "ab". A '%' at the very
                // end is kept as it is.
                current.push_back('%');
                inArgument = true;
            }
        } else {
            current.push_back(c);
            inArgument = true;
        }
    }
    // The last argument has no blank after it to push it.
    if (inArgument) arguments.push_back(std::move(current));
    return arguments;
}

}  // namespace spanwell
