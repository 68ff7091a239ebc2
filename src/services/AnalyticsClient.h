#pragma once

#include <cstdint>
#include <exception>
#include <map>
#include <optional>
#include <string>
#include <typeinfo>
#include <variant>

namespace spanwell {

// The value of an event property or a log attribute.
using AnalyticsValue = std::variant<std::string, std::int64_t, bool>;
using AnalyticsProperties = std::map<std::string, AnalyticsValue>;

// Properties as the client takes them: an empty set is passed as none at all.
std::optional<AnalyticsProperties> nonEmpty(AnalyticsProperties properties);

// Severity of a log line, numbered as the service counts them.
enum class LogLevel : int { trace = 0, debug = 1, info = 2, warn = 3, error = 4, fatal = 5 };

// "trace", "debug", "info", "warn", "error" or "fatal" ("info" for a value outside the enumeration).
const char* logLevelName(LogLevel level);

// When the service keeps a profile of the person behind the events.
enum class PersonProfiles : int { never = 0, identifiedOnly = 2 };

// An error to report: its type (an exception's class, a signal's name) and
// its message.
struct AnalyticsError {
    std::string type;
    std::string message;

    // The demangled dynamic type of `error` and its what().
    static AnalyticsError of(const std::exception& error);
    // The demangled name of `type`, with `message`.
    static AnalyticsError of(const std::type_info& type, std::string message);
    friend bool operator==(const AnalyticsError&, const AnalyticsError&) = default;
};

struct AnalyticsConfiguration {
    std::string projectKey;
    std::string host;  // the event-ingestion endpoint, a URL
    bool captureApplicationLifecycleEvents = true;
    bool captureScreenViews = false;
    PersonProfiles personProfiles = PersonProfiles::identifiedOnly;
    bool captureExceptions = true;  // crash reports
    std::string logEnvironment = "production";
    bool optOut = false;  // opted out from the start

    friend bool operator==(const AnalyticsConfiguration&, const AnalyticsConfiguration&) = default;
};

// Where usage events, log lines and error reports leave the process. Every
// operation is fire-and-forget: it never blocks for long, never throws and
// reports nothing back. Calls while opted out are dropped. Safe to call from
// any thread.
class AnalyticsClient {
public:
    virtual ~AnalyticsClient() = default;

    // Once, before anything is sent; later calls are ignored.
    virtual void setUp(const AnalyticsConfiguration& configuration) = 0;
    virtual void capture(const std::string& event, std::optional<AnalyticsProperties> properties) = 0;
    void capture(const std::string& event) { capture(event, std::nullopt); }
    virtual void log(const std::string& body, LogLevel level, std::optional<AnalyticsProperties> attributes) = 0;
    virtual void captureException(const AnalyticsError& error, std::optional<AnalyticsProperties> properties) = 0;
    // Sends what is queued before returning (within a short, bounded wait).
    virtual void flush() = 0;
    virtual void optIn() = 0;
    // Drops whatever is still queued; nothing is sent until optIn().
    virtual void optOut() = 0;
};

}  // namespace spanwell
