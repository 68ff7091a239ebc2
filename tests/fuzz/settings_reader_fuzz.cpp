// Drives the settings file reader with arbitrary bytes. Whatever it accepts
// must be written back and read again to the same values, and the second
// write must give the same bytes: a setting never changes type or content by
// passing through the file.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "platform/SettingsDocument.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string_view bytes(reinterpret_cast<const char*>(data), size);

    // The same bytes offered as one value of unknown shape.
    if (auto stored = spanwell::storedSettingValue(spanwell::UntypedSetting{std::string(bytes)}))
        if (spanwell::storedSettingValue(*stored) != stored) std::abort();

    std::optional<spanwell::SettingValues> values = spanwell::parseSettingsDocument(bytes);
    if (!values) return 0;
    std::optional<std::string> document = spanwell::serializeSettingsDocument(*values);
    if (!document) std::abort();
    std::optional<spanwell::SettingValues> reread = spanwell::parseSettingsDocument(*document);
    if (!reread || *reread != *values) std::abort();
    if (spanwell::serializeSettingsDocument(*reread) != document) std::abort();
    return 0;
}
