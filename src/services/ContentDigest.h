#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "base/Date.h"

namespace spanwell {

// What fstat said of one open file: enough to tell that it changed or was
// replaced between two looks.
struct FileStamp {
    uint64_t device = 0;
    uint64_t inode = 0;
    uint64_t links = 0;
    int64_t size = 0;
    int64_t modifiedNanoseconds = 0;  // since the Unix epoch

    Date modified() const;
    // The same file with the same length and modification time.
    bool unchangedFrom(const FileStamp& earlier) const {
        return device == earlier.device && inode == earlier.inode && size == earlier.size &&
               modifiedNanoseconds == earlier.modifiedNanoseconds;
    }
};

// The file a folder listing saw at a path. Opened again by that path later,
// it must still be this file: a folder on the way may since have been
// replaced by a link, which the listing would never have followed.
struct ListedFile {
    uint64_t device = 0;
    uint64_t inode = 0;
    int64_t size = 0;
};

using Sha256 = std::array<unsigned char, 32>;

// The digest as 64 lowercase hexadecimal digits.
std::string hexDigest(const Sha256& digest);

// Reads regular files for comparison, never blocking on anything else: a
// path that is (or became) a link, FIFO, device or folder is refused. Holds
// one read buffer; use one reader per thread.
class ContentReader {
public:
    // Bytes read at each end of a file for the cheap comparison.
    static constexpr int64_t edgeBytes = 64 * 1024;

    ContentReader();
    ContentReader(const ContentReader&) = delete;
    ContentReader& operator=(const ContentReader&) = delete;

    struct Edges {
        FileStamp stamp;
        Sha256 digest{};  // over the first and the last edgeBytes (overlapping for a short file)
    };
    // The ends of the regular file at `path`, provided it is still the `listed` one.
    std::optional<Edges> edges(const std::string& path, const ListedFile& listed);

    struct Content {
        FileStamp stamp;
        Sha256 digest{};  // of the whole content
    };
    // The SHA-256 of the regular file at `path`, provided it is still the
    // `listed` one and neither its length nor its modification time changes
    // while it is read. With `expected`, it must also be unchanged since then.
    std::optional<Content> content(const std::string& path, const ListedFile& listed,
                                   const std::optional<FileStamp>& expected = std::nullopt);

private:
    struct Buffer {
        void operator()(unsigned char* p) const;
    };
    std::unique_ptr<unsigned char, Buffer> buffer_;
};

}  // namespace spanwell
