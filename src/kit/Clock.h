#pragma once

#include <chrono>

namespace spanwell {

using Duration = std::chrono::nanoseconds;
// A moment on a clock: the time since that clock's own origin.
using Instant = std::chrono::nanoseconds;

// A monotonic clock that keeps counting while the machine sleeps, so that a
// one-second wait across a suspend ends at resume instead of a second later.
class Clock {
public:
    virtual ~Clock() = default;
    virtual Instant now() const = 0;
};

// CLOCK_BOOTTIME.
class BootClock final : public Clock {
public:
    Instant now() const override;
};

// Moves only when told to; for tests and the manual executor.
class FakeClock final : public Clock {
public:
    Instant now() const override { return now_; }
    void advance(Duration by) { now_ += by; }
    void set(Instant to) { now_ = to; }

private:
    Instant now_{0};
};

// The process's boot clock.
const Clock& bootClock();

}  // namespace spanwell
