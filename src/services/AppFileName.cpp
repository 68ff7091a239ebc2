#include "services/AppFileName.h"

#include "platform/Layout.h"
#include "base/TextPieces.h"

namespace spanwell {

namespace {

bool isDigit(char c) { return c >= '0' && c <= '9'; }

constexpr std::string_view architectures[] = {"x86_64", "x86-64", "amd64", "x64",    "aarch64",
                                              "arm64",  "armhf",  "armv7l", "i386", "i686"};

bool isArchitecture(std::string_view token) {
    for (auto arch : architectures)
        if (equalsIgnoringAsciiCase(token, arch)) return true;
    return false;
}

// The length of `stem` without a trailing separator ("-", "_" or ".") and
// the token after it that `matches` accepts; `stem.size()` when there is none.
size_t withoutTrailing(std::string_view stem, bool (*matches)(std::string_view)) {
    for (size_t at = stem.size(); at-- > 1;) {
        char c = stem[at];
        if (c != '-' && c != '_' && c != '.') continue;
        if (matches(stem.substr(at + 1))) return at;
    }
    return stem.size();
}

bool isLinuxWord(std::string_view token) { return equalsIgnoringAsciiCase(token, "linux"); }

// Drops "-x86_64", "-linux-x64", "-x86_64-linux" and the like; "linux"
// without an architecture next to it stays part of the name.
std::string_view withoutArchitecture(std::string_view stem) {
    const std::string_view beforeLinux = stem.substr(0, withoutTrailing(stem, isLinuxWord));
    size_t archEnd = withoutTrailing(beforeLinux, isArchitecture);
    if (archEnd == beforeLinux.size()) {
        archEnd = withoutTrailing(stem, isArchitecture);
        if (archEnd == stem.size()) return stem;
    }
    const std::string_view rest = stem.substr(0, archEnd);
    return rest.substr(0, withoutTrailing(rest, isLinuxWord));
}

}  // namespace

AppFileName splitAppFileName(std::string_view stem) {
    const std::string_view rest = withoutArchitecture(stem);
    for (size_t i = 1; i + 1 < rest.size(); ++i) {
        char c = rest[i];
        if (c != '-' && c != '_' && c != ' ') continue;
        size_t start = i + 1;
        if ((rest[start] == 'v' || rest[start] == 'V') && start + 1 < rest.size()) ++start;
        if (isDigit(rest[start])) return {std::string(rest.substr(0, i)), std::string(rest.substr(start))};
    }
    return {std::string(rest), {}};
}

std::string appIdFromName(std::string_view name) {
    std::string id;
    for (char c : name)
        if (isAppIdCharacter(c)) id += asciiLowercase(c);
    return isValidAppId(id) ? id : std::string();
}

}  // namespace spanwell
