#pragma once

#include <string>
#include <string_view>

namespace spanwell {

// What a self-contained application's file or folder name tells: the
// application's name and, when the name carries one, its version.
struct AppFileName {
    std::string name;
    std::string version;  // empty when the name carries none

    friend bool operator==(const AppFileName&, const AppFileName&) = default;
};

// Splits a name without its extension, as downloads are usually named:
// "Tool-1.2.3-x86_64" gives "Tool" and "1.2.3". A trailing architecture
// ("-x86_64", "_amd64", "-linux-x64", …) is dropped first; the version then
// starts at the first "-", "_" or space followed by a digit (or by "v" and a
// digit, the "v" dropped). Without one the whole rest is the name.
AppFileName splitAppFileName(std::string_view stem);

// The id an application named `name` goes by on this system: the name in
// lower case with every character that an id may not hold left out; empty
// when what remains is no valid id.
std::string appIdFromName(std::string_view name);

}  // namespace spanwell
