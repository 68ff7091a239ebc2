#pragma once

#include <atomic>
#include <chrono>
#include <string>

namespace spanwell {

struct HttpPostLimits {
    std::chrono::milliseconds connect{5'000};
    std::chrono::milliseconds total{15'000};
};

// Whether analytics may be posted to `url`: HTTPS anywhere, plain HTTP only to
// this machine (127.0.0.1 or ::1; a name could be made to resolve elsewhere).
bool isAcceptableIngestionURL(const std::string& url);

// Posts `body` as JSON to `url` (which must be acceptable) and returns the
// answer's HTTP status, or 0 when no answer came within the limits or
// `cancel` was set meanwhile (noticed within about a second). Redirects are
// not followed; the answer's body is discarded. Safe on any thread; never
// throws for network reasons.
//
// Both go through the system's HTTP library, loaded on the first call of
// either, not when the program starts. Without it no URL is acceptable and
// every post returns 0.
long postJSON(const std::string& url, const std::string& body, HttpPostLimits limits = {},
              const std::atomic<bool>* cancel = nullptr);

namespace detail {

// The two above with the HTTP library loaded under `library` (a name as the
// dynamic loader looks it up) instead of the system's; each name is loaded
// once per process.
bool isAcceptableIngestionURL(const std::string& url, const char* library);
long postJSON(const char* library, const std::string& url, const std::string& body, HttpPostLimits limits,
              const std::atomic<bool>* cancel);

}  // namespace detail

}  // namespace spanwell
