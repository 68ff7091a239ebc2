#pragma once

#include <compare>

namespace spanwell {

// A moment in time: seconds since 2001-01-01 00:00:00 UTC. This is also the
// stored form in "snapshot.plist" and "history.json".
struct Date {
    double seconds = 0;

    // Seconds between the Unix epoch and 2001-01-01 00:00:00 UTC.
    static constexpr double unixOffset = 978307200.0;

    static constexpr Date fromUnix(double unixSeconds) { return Date{unixSeconds - unixOffset}; }
    // A file time as the system gives it, in nanoseconds since the Unix epoch.
    static constexpr Date fromUnixNanoseconds(long long nanoseconds) {
        return fromUnix(static_cast<double>(nanoseconds / 1'000'000'000) +
                        static_cast<double>(nanoseconds % 1'000'000'000) / 1e9);
    }
    static Date now();
    // The earliest and latest representable moments (year 1 and year 4001).
    static constexpr Date distantPast() { return Date{-63114076800.0}; }
    static constexpr Date distantFuture() { return Date{63113904000.0}; }

    constexpr double unixSeconds() const { return seconds + unixOffset; }
    // ICU counts milliseconds since the Unix epoch.
    constexpr double icuMillis() const { return unixSeconds() * 1000.0; }
    constexpr Date adding(double s) const { return Date{seconds + s}; }
    constexpr double since(Date other) const { return seconds - other.seconds; }

    friend constexpr auto operator<=>(const Date&, const Date&) = default;
    friend constexpr bool operator==(const Date&, const Date&) = default;
};

}  // namespace spanwell
