#pragma once

#include <exception>
#include <stop_token>

namespace spanwell {

// Thrown by an engine entry point whose stop token was triggered: the work
// ended early and returns nothing.
class CancellationError : public std::exception {
public:
    const char* what() const noexcept override { return "cancelled"; }
};

inline void throwIfCancelled(const std::stop_token& stop) {
    if (stop.stop_requested()) throw CancellationError();
}

}  // namespace spanwell
