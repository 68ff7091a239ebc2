#pragma once

#include "app/ScreenTable.h"

namespace spanwell {

// Every screen's view, as the screens' folders give them.
ScreenTable allScreens();

}  // namespace spanwell
