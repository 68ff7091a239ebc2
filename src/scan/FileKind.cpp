/*
 * Maps a file name to a short kind text. A package wins first; otherwise the text after the last
 * dot is lower-cased in ASCII and looked up in a fixed table; an unknown extension comes back
 * upper-cased.
 */
#include "scan/FileKind.h"

#include <utility>

#include "platform/PlatformWording.h"

namespace spanwell {

namespace {

// Searched linearly, first match wins. Keys must be lower case, since they are compared with the
// lower-cased extension.
constexpr std::pair<std::string_view, std::string_view> kindsByExtension[] = {
    {"zip", "Archive"},          {"xip", "Archive"},        {"gz", "Archive"},        {"tar", "Archive"},
    {"7z", "Archive"},           {"rar", "Archive"},        {"dmg", "Disk image"},    {"iso", "Disk image"},
    {"sparsebundle", "Disk image"}, {"sparseimage", "Disk image"}, {"raw", "Disk image"}, {"img", "Disk image"},
    {"qcow2", "Disk image"},     {"vdi", "Disk image"},     {"mov", "Movie"},         {"mp4", "Movie"},
    {"m4v", "Movie"},            {"avi", "Movie"},          {"mkv", "Movie"},         {"jpg", "Image"},
    {"jpeg", "Image"},           {"png", "Image"},          {"heic", "Image"},        {"tiff", "Image"},
    {"sqlite", "Database"},      {"db", "Database"},        {"sqlite3", "Database"},  {"realm", "Database"},
    {"pdf", "PDF"},              {"psd", "Design"},         {"ai", "Design"},         {"sketch", "Design"},
    {"fig", "Design"},
};

// Names are bytes in no known encoding, so only ASCII letters change case.
std::string withAsciiCase(std::string_view text, bool upper) {
    // Bytes outside 'a'–'z' and 'A'–'Z', including every byte of a multibyte UTF-8 sequence, are
    // copied unchanged.
    std::string out(text);
    for (char& c : out) {
        if (upper && c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
        if (!upper && c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return out;
}

}  // namespace

std::string fileKind(std::string_view name, bool isPackage) {
    if (isPackage) return "Package";
    size_t dot = name.rfind('.');
    // A name ending in "." has no extension: "notes." gives "File". A leading dot still counts, so
    // ".bashrc" yields extension "bashrc" and the result "BASHRC". "a.tar.gz" uses only "gz",
    // giving "Archive".
    if (dot == std::string_view::npos || dot + 1 == name.size()) return "File";
    std::string extension = withAsciiCase(name.substr(dot + 1), false);
    // A kind is plain English, not localized, but words for another platform's folders follow this build's table.
    for (const auto& [known, kind] : kindsByExtension)
        if (known == extension) return std::string(linuxWording(kind));
    return withAsciiCase(extension, true);
}

}  // namespace spanwell
