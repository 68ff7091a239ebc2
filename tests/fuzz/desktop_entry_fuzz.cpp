// Feeds arbitrary bytes to the desktop-entry reader. A file that parses must
// come back byte for byte, and must still parse, with the new value, after an
// edit; every typed accessor and the Exec splitter must cope with any value.
#include <cstdint>
#include <string_view>

#include "platform/DesktopEntry.h"

using namespace spanwell;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string_view text(reinterpret_cast<const char*>(data), size);
    auto file = DesktopEntryFile::parse(text);
    if (!file) return 0;
    if (file->text() != text) __builtin_trap();
    for (std::string_view key : {"Exec", "Hidden", "OnlyShowIn", "Name"}) {
        (void)file->boolean(desktopEntryGroup, key);
        (void)file->stringList(desktopEntryGroup, key);
        if (auto exec = file->string(desktopEntryGroup, key)) (void)splitExecLine(*exec);
    }
    if (file->setRawValue(desktopEntryGroup, "Hidden", "true")) {
        auto again = DesktopEntryFile::parse(file->text());
        if (!again || again->boolean(desktopEntryGroup, "Hidden") != true) __builtin_trap();
    }
    return 0;
}
