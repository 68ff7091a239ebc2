#include "services/AnalyticsClient.h"

#include <cxxabi.h>

#include <cstdlib>
#include <memory>
#include <typeinfo>
#include <utility>

namespace spanwell {

std::optional<AnalyticsProperties> nonEmpty(AnalyticsProperties properties) {
    if (properties.empty()) return std::nullopt;
    return properties;
}

AnalyticsError AnalyticsError::of(const std::exception& error) { return of(typeid(error), error.what()); }

AnalyticsError AnalyticsError::of(const std::type_info& type, std::string message) {
    const char* mangled = type.name();
    int status = 0;
    std::unique_ptr<char, decltype(&std::free)> demangled(abi::__cxa_demangle(mangled, nullptr, nullptr, &status),
                                                          &std::free);
    return {status == 0 && demangled ? demangled.get() : mangled, std::move(message)};
}

}  // namespace spanwell
