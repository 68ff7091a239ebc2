#include "platform/MemoryFootprint.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <optional>

#include "base/SaturatingMath.h"

// Under ThreadSanitizer the process's anonymous pages hold the checker's
// shadow of every page the program touches, several times the program's own
// memory; its allocator tells what the program itself holds.
#if defined(__SANITIZE_THREAD__)
#define SPANWELL_THREAD_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
#define SPANWELL_THREAD_SANITIZER 1
#endif
#endif
#ifdef SPANWELL_THREAD_SANITIZER
#include <sanitizer/allocator_interface.h>
#endif

namespace spanwell {

namespace {

// The value in kB of the line "KEY:   123 kB", or nothing.
std::optional<int64_t> kilobytesOf(std::string_view text, std::string_view key) {
    size_t at = 0;
    while (true) {
        at = text.find(key, at);
        if (at == std::string_view::npos) return std::nullopt;
        if ((at == 0 || text[at - 1] == '\n') && text.substr(at + key.size()).starts_with(':')) break;
        at += key.size();
    }
    std::string_view rest = text.substr(at + key.size() + 1);
    size_t digits = rest.find_first_not_of(" \t");
    if (digits == std::string_view::npos) return std::nullopt;
    rest.remove_prefix(digits);
    int64_t kilobytes = 0;
    auto [end, error] = std::from_chars(rest.data(), rest.data() + rest.size(), kilobytes);
    if (error != std::errc() || kilobytes < 0) return std::nullopt;
    return kilobytes;
}

}  // namespace

int64_t parseMemoryFootprint(std::string_view statusText) {
    auto anonymous = kilobytesOf(statusText, "RssAnon");
    if (!anonymous) return 0;
    int64_t kilobytes = *anonymous;
    if (auto swapped = kilobytesOf(statusText, "VmSwap")) kilobytes = saturatingAdd(kilobytes, *swapped);
    return saturatingMultiply(kilobytes, 1024);
}

MemoryFootprint::MemoryFootprint(const std::string& statusPath)
    : fd_(::open(statusPath.c_str(), O_RDONLY | O_CLOEXEC)) {}

MemoryFootprint::~MemoryFootprint() {
    if (fd_ >= 0) ::close(fd_);
}

int64_t MemoryFootprint::read() const {
    if (fd_ < 0) return 0;
    // The status file is about 1.5 KB; the fields needed come well before 4 KB.
    char buffer[4096];
    ssize_t got;
    do {
        got = ::pread(fd_, buffer, sizeof buffer, 0);
    } while (got < 0 && errno == EINTR);
    if (got <= 0) return 0;
    return parseMemoryFootprint(std::string_view(buffer, static_cast<size_t>(got)));
}

int64_t MemoryFootprint::current() {
#ifdef SPANWELL_THREAD_SANITIZER
    return static_cast<int64_t>(__sanitizer_get_current_allocated_bytes());
#else
    static const MemoryFootprint process;
    return process.read();
#endif
}

}  // namespace spanwell
