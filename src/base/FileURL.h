#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace spanwell {

// A file URL. The path holds the raw bytes the system uses (never repaired);
// a folder URL may keep one trailing "/".
struct FileURL {
    std::string path;

    FileURL() = default;
    explicit FileURL(std::string p) : path(std::move(p)) {}

    // The last path component ("b" for "/a/b" and "/a/b/", "/" for "/").
    std::string lastPathComponent() const;
    // "file://" followed by the percent-encoded path: any byte sequence survives.
    std::string absoluteString() const;
    // The inverse of absoluteString(); nothing for text that is not a file URL
    // or holds a broken percent escape.
    static std::optional<FileURL> fromAbsoluteString(std::string_view text);

    friend bool operator==(const FileURL&, const FileURL&) = default;
};

}  // namespace spanwell

template <>
struct std::hash<spanwell::FileURL> {
    std::size_t operator()(const spanwell::FileURL& url) const noexcept {
        return std::hash<std::string>{}(url.path);
    }
};
