#pragma once

#include <sys/syscall.h>
#include <unistd.h>

#include <bit>
#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

namespace spanwell {

// One record of a folder listing as getdents64 lays it out.
struct FolderRecord {
    uint64_t d_ino;
    int64_t d_off;
    unsigned short d_reclen;
    unsigned char d_type;  // a DT_ value; DT_UNKNOWN where the file system does not say
    char d_name[];
};

// Fills `buffer` with the next records of the open folder `fd`: the bytes
// filled, 0 at the end, -1 (with errno) on an error.
inline long readFolderRecords(int fd, char* buffer, size_t size) {
    long got;
    do {
        got = ::syscall(SYS_getdents64, fd, buffer, size);
    } while (got < 0 && errno == EINTR);
    return got;
}

// The length of a listed name, without reading it whole: the record is the
// name and its NUL rounded up to 8 bytes, so the NUL lies in its last 8 bytes
// (the bytes after the NUL are not cleared and may be anything).
inline size_t recordNameLength(const FolderRecord& record) {
    const size_t room = record.d_reclen - offsetof(FolderRecord, d_name);
    size_t length = room > 8 ? room - 8 : 0;
    if constexpr (std::endian::native == std::endian::little) {
        if (room >= 8) {
            // The lowest zero byte of the last 8, found all at once: name
            // bytes are never zero, so it is the NUL.
            uint64_t last;
            std::memcpy(&last, record.d_name + length, 8);
            const uint64_t zeros = (last - 0x0101010101010101u) & ~last & 0x8080808080808080u;
            if (zeros) return length + static_cast<size_t>(std::countr_zero(zeros)) / 8;
        }
    }
    while (record.d_name[length] != '\0') ++length;
    return length;
}

// True for the records "." and "..".
inline bool isDotRecord(const char* name) {
    return name[0] == '.' && (name[1] == '\0' || (name[1] == '.' && name[2] == '\0'));
}

// Calls `each(record, name)` for every entry of the open folder `fd` but "."
// and "..", read from its current position; false when the folder could not
// be read to the end (the records read are passed on).
template <typename Each>
bool forEachFolderRecord(int fd, Each&& each) {
    alignas(FolderRecord) char buffer[32 * 1024];
    for (;;) {
        const long got = readFolderRecords(fd, buffer, sizeof buffer);
        if (got <= 0) return got == 0;
        for (long offset = 0; offset < got;) {
            const auto& record = *reinterpret_cast<const FolderRecord*>(buffer + offset);
            offset += record.d_reclen;
            if (!isDotRecord(record.d_name)) each(record, std::string_view(record.d_name, recordNameLength(record)));
        }
    }
}

}  // namespace spanwell
