#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace spanwell {

// The group that holds a desktop entry's own keys.
inline constexpr std::string_view desktopEntryGroup = "Desktop Entry";

// A desktop entry file (".desktop"), kept line by line so that an edit
// rewrites only the lines it changes and leaves comments, other groups,
// localized keys and unknown keys as they were.
//
// Reading follows the key-file rules desktops use: lines end at "\n" (a "\r"
// before it is dropped), leading blanks are ignored, "#" starts a comment,
// "[Group]" opens a group (repeated groups merge), "Key=value" or
// "Key[locale]=value" is an entry with blanks around "=" ignored; when a key
// repeats, the later line wins. Values are kept raw; the typed accessors
// decode them.
class DesktopEntryFile {
public:
    // Nothing for a damaged file: a NUL byte, an entry before the first
    // group, a line that is none of the above, or a group or key name that
    // is empty or holds a bracket or a control character.
    static std::optional<DesktopEntryFile> parse(std::string_view text);

    bool hasGroup(std::string_view group) const;

    // The raw text after "=" of `key` (or "key[locale]" for a non-empty
    // `locale`) in `group`; no locale fallback.
    std::optional<std::string> rawValue(std::string_view group, std::string_view key,
                                        std::string_view locale = {}) const;
    // The value with the escapes \s \n \t \r \\ decoded; nothing when absent
    // or when it holds another escape or ends in a lone backslash.
    std::optional<std::string> string(std::string_view group, std::string_view key,
                                      std::string_view locale = {}) const;
    // "true" or "1", "false" or "0", trailing blanks ignored; nothing otherwise.
    std::optional<bool> boolean(std::string_view group, std::string_view key) const;
    // A ";"-separated list ("\;" for a literal ";"), with a final ";" optional.
    std::optional<std::vector<std::string>> stringList(std::string_view group, std::string_view key) const;

    // Gives the unlocalized `key` of `group` the raw `value`: every line of
    // that key is rewritten in place, or, when there is none, one line is
    // added after the group's last entry. False when the group is absent or
    // the value would break the line.
    bool setRawValue(std::string_view group, std::string_view key, std::string_view value);

    // The file's text with the edits made.
    std::string text() const;

private:
    struct Line {
        std::string raw{};        // as in the file, without its "\n"
        size_t group = npos;      // index into groups_ for headers and entries
        bool isHeader = false;
        std::string key{};        // entries only
        std::string locale{};     // entries only; empty when unlocalized
        size_t valueStart = npos; // entries only: where the value starts in raw
        size_t valueEnd = npos;   // entries only: before a trailing "\r"
    };
    static constexpr size_t npos = static_cast<size_t>(-1);

    std::optional<size_t> groupIndex(std::string_view group) const;
    const Line* lastEntry(std::string_view group, std::string_view key, std::string_view locale) const;

    std::vector<std::string> groups_;
    std::vector<Line> lines_;
    bool endsWithNewline_ = false;
};

// Splits a decoded Exec value into the program and its arguments as the
// desktop-entry rules quote them: blanks separate arguments, double quotes
// group them (inside, a backslash escapes only '"', '`', '$' and '\'), and a
// backslash outside quotes takes the next character literally. Field codes
// ("%f", "%U", ...) outside quotes expand to nothing, as at login when no
// file is opened, and an argument made only of them is dropped; "%%" is "%".
// Nothing for an unterminated quote or a trailing backslash.
std::optional<std::vector<std::string>> splitExecLine(std::string_view exec);

}  // namespace spanwell
