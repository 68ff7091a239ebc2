#include "screens/cleanup/browse/ShownName.h"

#include "model/Formatters.h"

namespace spanwell {

std::string shownName(std::string_view raw) {
    std::string shown = displayText(raw);
    // Control characters are single bytes in UTF-8 and never part of another character.
    for (char& c : shown)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) c = ' ';
    return shown;
}

}  // namespace spanwell
