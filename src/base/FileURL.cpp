#include "base/FileURL.h"

namespace spanwell {

namespace {

bool keptAsIs(unsigned char c) {
    // These are the unreserved URL characters plus '/', which keeps the path's separators
    // readable.
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
           c == '.' || c == '_' || c == '~' || c == '/';
}

int hexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    // A -1 marks a character that is not a hex digit, which makes fromAbsoluteString reject the
    // URL.
    return -1;
}

}  // namespace

std::string FileURL::lastPathComponent() const {
    std::string_view p = path;
    if (p.empty()) return {};
    // The root has no name of its own, so "/" is returned as is.
    if (p == "/") return "/";
    while (p.size() > 1 && p.back() == '/') p.remove_suffix(1);
    size_t slash = p.rfind('/');
    // A path with no slash, such as "name", is returned whole.
    return std::string(slash == std::string_view::npos ? p : p.substr(slash + 1));
}

std::string FileURL::absoluteString() const {
    static constexpr char digits[] = "0123456789ABCDEF";
    std::string out = "file://";
    out.reserve(out.size() + path.size());
    for (unsigned char c : path) {
        if (keptAsIs(c)) {
            out += static_cast<char>(c);
        } else {
            out += '%';
            // High nibble first with upper-case digits: byte 0x20 becomes "%20". Iterating over
            // unsigned char keeps bytes from 0x80 up in range of the table.
            out += digits[c >> 4];
            out += digits[c & 15];
        }
    }
    return out;
}

std::optional<FileURL> FileURL::fromAbsoluteString(std::string_view text) {
    static constexpr std::string_view scheme = "file://";
    if (!text.starts_with(scheme)) return std::nullopt;
    text.remove_prefix(scheme.size());
    // An authority other than empty or "localhost" names another machine.
    if (text.starts_with("localhost/")) text.remove_prefix(9);
    if (!text.empty() && text.front() != '/') return std::nullopt;
    std::string path;
    path.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '%') {
            path += text[i];
            continue;
        }
        // An escape needs two more characters, so a "%" among the last two characters is a broken
        // escape.
        if (i + 2 >= text.size()) return std::nullopt;
        int hi = hexValue(text[i + 1]), lo = hexValue(text[i + 2]);
        if (hi < 0 || lo < 0) return std::nullopt;
        path += static_cast<char>(hi * 16 + lo);
        i += 2;
    }
    return FileURL(std::move(path));
}

}  // namespace spanwell
