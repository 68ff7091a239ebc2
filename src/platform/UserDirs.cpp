#include "platform/UserDirs.h"

#include <optional>

#include "platform/AtomicFile.h"
#include "base/PathText.h"
#include "base/TextPieces.h"

namespace spanwell {

namespace {

// The file names six folders; anything near this size is not one.
constexpr size_t maxUserDirsBytes = 64 * 1024;

bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\r'; }

std::string_view trimBlanks(std::string_view s) { return trimmedText(s, " \t\r"); }

// The shell word at the start of `s`: double-quoted with \" \\ \$ \` escapes,
// single-quoted verbatim, or bare up to the first blank or comment. Nothing
// when a quote is left open.
std::optional<std::string> shellWord(std::string_view s) {
    std::string out;
    size_t i = 0;
    while (i < s.size() && !isBlank(s[i]) && s[i] != '#') {
        char c = s[i];
        if (c == '"') {
            ++i;
            while (i < s.size() && s[i] != '"') {
                if (s[i] == '\\' && i + 1 < s.size() &&
                    (s[i + 1] == '"' || s[i + 1] == '\\' || s[i + 1] == '$' || s[i + 1] == '`'))
                    ++i;
                out.push_back(s[i++]);
            }
            if (i == s.size()) return std::nullopt;
            ++i;
        } else if (c == '\'') {
            size_t end = s.find('\'', i + 1);
            if (end == std::string_view::npos) return std::nullopt;
            out.append(s.substr(i + 1, end - i - 1));
            i = end + 1;
        } else if (c == '\\' && i + 1 < s.size()) {
            out.push_back(s[i + 1]);
            i += 2;
        } else {
            out.push_back(c);
            ++i;
        }
    }
    return out;
}

// The folder a value names, "" for a switched-off folder, nothing when the
// value is not one the file format allows.
std::optional<std::string> folderOf(const std::string& value, const std::string& home) {
    std::string path = value;
    for (std::string_view var : {"$HOME", "${HOME}"}) {
        if (!value.starts_with(var)) continue;
        std::string_view rest = std::string_view(value).substr(var.size());
        if (!rest.empty() && rest.front() != '/') return std::nullopt;  // "$HOMEX/…" is another variable
        path = home + std::string(rest);
        break;
    }
    if (!path.starts_with('/')) return std::nullopt;  // relative: not a place
    path = trimTrailingSlashes(path);
    if (isWithin(home, path)) return std::string();  // the home folder itself or above it
    return path;
}

}  // namespace

UserDirs defaultUserDirs(const std::string& home) {
    return UserDirs{home + "/Desktop", home + "/Documents", home + "/Downloads",
                    home + "/Music",   home + "/Pictures",  home + "/Videos"};
}

UserDirs parseUserDirs(std::string_view text, const std::string& home) {
    UserDirs dirs = defaultUserDirs(home);
    std::string* const slots[] = {&dirs.desktop, &dirs.documents, &dirs.download,
                                  &dirs.music,   &dirs.pictures,  &dirs.videos};
    const std::string_view names[] = {"DESKTOP", "DOCUMENTS", "DOWNLOAD", "MUSIC", "PICTURES", "VIDEOS"};

    while (!text.empty()) {
        size_t newline = text.find('\n');
        std::string_view line = trimBlanks(text.substr(0, newline));
        text.remove_prefix(newline == std::string_view::npos ? text.size() : newline + 1);

        if (line.starts_with("export") && line.size() > 6 && isBlank(line[6]))
            line = trimBlanks(line.substr(6));
        size_t equals = line.find('=');
        if (equals == std::string_view::npos) continue;  // also every comment line without "="
        std::string_view key = line.substr(0, equals);
        if (key.size() < 8 || !key.starts_with("XDG_") || !key.ends_with("_DIR")) continue;  // also "# XDG_…=…"
        std::string_view name = key.substr(4, key.size() - 8);

        std::optional<std::string> value = shellWord(line.substr(equals + 1));
        if (!value) continue;
        std::optional<std::string> folder = folderOf(*value, home);
        if (!folder) continue;
        for (size_t i = 0; i < std::size(names); ++i)
            if (name == names[i]) *slots[i] = *folder;
    }
    return dirs;
}

UserDirs readUserDirs(const std::string& configHome, const std::string& home) {
    std::optional<std::string> text =
        readWholeFile(configHome + "/user-dirs.dirs", maxUserDirsBytes, FinalLink::follow);
    return text ? parseUserDirs(*text, home) : defaultUserDirs(home);
}

}  // namespace spanwell
