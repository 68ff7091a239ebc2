#pragma once

#include <chrono>

namespace spanwell {

// How long the user has left the keyboard and mouse alone. The engine has no
// way of its own to know: the desktop application gives the scheduler one
// (the session's idle monitor). Called on the main executor.
class IdleTimeSource {
public:
    virtual ~IdleTimeSource() = default;
    // The time since the last input of any kind; zero when the desktop does not say.
    virtual std::chrono::milliseconds idleTime() = 0;
};

}  // namespace spanwell
