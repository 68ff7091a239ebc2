#include "scan/DirectoryReader.h"

#include <dirent.h>
#include <fcntl.h>
#include <linux/openat2.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <cstddef>
#include <cstring>

#include "base/TextPieces.h"

namespace spanwell {

namespace {

// Large enough that most folders are read in one call, small enough to keep
// on every walking thread.
constexpr size_t bufferSize = 64 * 1024;

struct LinuxDirent64 {
    uint64_t d_ino;
    int64_t d_off;
    unsigned short d_reclen;
    unsigned char d_type;
    char d_name[];
};

constexpr std::array<std::string_view, 24> packageExtensions = {
    "app",      "bundle",       "framework",  "kext",       "plugin",       "xpc",
    "appex",    "photoslibrary", "musiclibrary", "tvlibrary", "logicx",      "band",
    "xcodeproj", "xcworkspace", "playground", "pkg",        "mpkg",         "download",
    "sparsebundle", "rtfd",     "scptd",      "prefpane",   "qlgenerator",  "component"};

Date wholeSeconds(const timespec& time) { return Date::fromUnix(static_cast<double>(time.tv_sec)); }

}  // namespace

bool hasPackageExtension(std::string_view name) {
    size_t dot = name.rfind('.');
    if (dot == std::string_view::npos || dot == 0) return false;
    std::string_view extension = name.substr(dot + 1);
    for (std::string_view candidate : packageExtensions)
        if (equalsIgnoringAsciiCase(extension, candidate)) return true;
    return false;
}

int openFolderAt(int parentFd, const char* name) {
    int fd;
    do {
        fd = ::openat(parentFd, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    } while (fd < 0 && errno == EINTR);
    return fd;
}

int openFolderBelow(int parentFd, const std::string& relative) {
    static std::atomic<bool> haveOpenat2{true};
    if (haveOpenat2.load(std::memory_order_relaxed)) {
        open_how how{};
        how.flags = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;
        how.resolve = RESOLVE_NO_SYMLINKS;
        long fd;
        do {
            fd = ::syscall(SYS_openat2, parentFd, relative.c_str(), &how, sizeof how);
        } while (fd < 0 && errno == EINTR);
        if (fd >= 0 || errno != ENOSYS) return static_cast<int>(fd);
        haveOpenat2.store(false, std::memory_order_relaxed);
    }
    int current = parentFd;
    for (size_t start = 0; start <= relative.size();) {
        size_t end = std::min(relative.find('/', start), relative.size());
        std::string name = relative.substr(start, end - start);
        int next = openFolderAt(current, name.c_str());
        if (current != parentFd) ::close(current);
        if (next < 0) return -1;
        current = next;
        start = end + 1;
    }
    return current == parentFd ? -1 : current;
}

DirectoryReader::DirectoryReader() : buffer_(new char[bufferSize]) {}

void DirectoryReader::start(int fd, int64_t accessThreshold) {
    fd_ = fd;
    accessThreshold_ = accessThreshold;
    filled_ = 0;
    offset_ = 0;
    ended_ = fd < 0;
    failed_ = fd < 0;
    readAny_ = false;
}

bool DirectoryReader::refill() {
    long got;
    do {
        got = ::syscall(SYS_getdents64, fd_, buffer_.get(), bufferSize);
    } while (got < 0 && errno == EINTR);
    offset_ = 0;
    if (got <= 0) {
        // An error before anything was read means the folder could not be
        // listed, unless it was removed meanwhile (it is then empty); a later
        // error only ends the listing.
        if (got < 0 && !readAny_ && errno != ENOENT) failed_ = true;
        filled_ = 0;
        ended_ = true;
        return false;
    }
    readAny_ = true;
    filled_ = got;
    return true;
}

bool DirectoryReader::next(Entry& entry) {
    while (!ended_) {
        if (offset_ >= filled_ && !refill()) return false;
        const auto* record = reinterpret_cast<const LinuxDirent64*>(buffer_.get() + offset_);
        offset_ += record->d_reclen;

        const char* name = record->d_name;
        if (name[0] == '.' && (name[1] == '\0' || (name[1] == '.' && name[2] == '\0'))) continue;
        if (record->d_type == DT_LNK) continue;

        struct stat status;
        if (::fstatat(fd_, name, &status, AT_SYMLINK_NOFOLLOW) != 0) continue;  // vanished or denied
        // File systems that report no type in the listing are caught here.
        if (S_ISLNK(status.st_mode)) continue;

        entry.name = std::string_view(name, std::strlen(name));
        entry.cName = name;
        entry.isDirectory = S_ISDIR(status.st_mode);
        entry.isRegularFile = S_ISREG(status.st_mode);
        entry.allocatedBytes = entry.isDirectory ? 0 : static_cast<int64_t>(status.st_blocks) * 512;
        entry.logicalBytes = entry.isDirectory ? 0 : static_cast<int64_t>(status.st_size);
        entry.modified = wholeSeconds(status.st_mtim);
        if (!entry.isDirectory && entry.allocatedBytes >= accessThreshold_)
            entry.accessed = wholeSeconds(status.st_atim);
        else
            entry.accessed.reset();
        entry.deviceID = static_cast<uint64_t>(status.st_dev);
        entry.inode = static_cast<uint64_t>(status.st_ino);
        return true;
    }
    return false;
}

DirectoryEntries readDirectory(const std::string& path, int64_t accessThreshold) {
    DirectoryEntries result;
    int fd = openFolderAt(AT_FDCWD, path.c_str());
    if (fd < 0) {
        result.unreadable = true;
        return result;
    }
    DirectoryReader reader;
    reader.start(fd, accessThreshold);
    DirectoryReader::Entry entry;
    while (reader.next(entry)) {
        DirectoryEntries::Child child;
        child.name.assign(entry.name);
        child.isDirectory = entry.isDirectory;
        child.isPackage = entry.isPackage();
        child.allocatedBytes = entry.allocatedBytes;
        child.modified = entry.modified;
        child.accessed = entry.accessed;
        child.deviceID = entry.deviceID;
        result.children.push_back(std::move(child));
    }
    result.unreadable = reader.failed();
    if (result.unreadable) result.children.clear();
    ::close(fd);
    return result;
}

}  // namespace spanwell
