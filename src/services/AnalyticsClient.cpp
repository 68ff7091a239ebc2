/*
 * Implements the analytics interface's small helpers: level names, the rule that empty properties
 * become none, and building an AnalyticsError from an exception or a type_info.
 */
#include "services/AnalyticsClient.h"

#include <cxxabi.h>

#include <cstdlib>
#include <memory>
#include <typeinfo>
#include <utility>

namespace spanwell {

const char* logLevelName(LogLevel level) {
    switch (level) {
        case LogLevel::trace: return "trace";
        case LogLevel::debug: return "debug";
        case LogLevel::info: return "info";
        case LogLevel::warn: return "warn";
        case LogLevel::error: return "error";
        case LogLevel::fatal: return "fatal";
    }
    // Reached only for a value cast from outside the enumeration.
    return "info";
}

std::optional<AnalyticsProperties> nonEmpty(AnalyticsProperties properties) {
    if (properties.empty()) return std::nullopt;
    return properties;
}

// typeid on a reference to a polymorphic class gives the dynamic type of the thrown object, not
// std::exception.
AnalyticsError AnalyticsError::of(const std::exception& error) { return of(typeid(error), error.what()); }

AnalyticsError AnalyticsError::of(const std::type_info& type, std::string message) {
    const char* mangled = type.name();
    int status = 0;
    // __cxa_demangle returns a malloc'd buffer, which is freed here with std::free. When
    // demangling fails (status is not 0), the raw name is used instead.
    std::unique_ptr<char, decltype(&std::free)> demangled(abi::__cxa_demangle(mangled, nullptr, nullptr, &status),
                                                          &std::free);
    return {status == 0 && demangled ? demangled.get() : mangled, std::move(message)};
}

}  // namespace spanwell
