/*
 * Translates a category colour into the named colour it is drawn with, through a switch over all
 * ten cases.
 */
#include "model/CategoryColor.h"

namespace spanwell {

NamedColor color(CategoryColor color) {
    switch (color) {
        case CategoryColor::indigo: return NamedColor::indigo;
        case CategoryColor::blue: return NamedColor::accent;
        case CategoryColor::purple: return NamedColor::purple;
        case CategoryColor::teal: return NamedColor::teal;
        case CategoryColor::orange: return NamedColor::orange;
        case CategoryColor::gray: return NamedColor::secondary;
        case CategoryColor::pink: return NamedColor::pink;
        case CategoryColor::yellow: return NamedColor::yellow;
        case CategoryColor::green: return NamedColor::green;
        case CategoryColor::red: return NamedColor::red;
    }
    // Reached only by a value outside the ten cases, which then draws in the secondary colour like
    // gray.
    return NamedColor::secondary;
}

}  // namespace spanwell
