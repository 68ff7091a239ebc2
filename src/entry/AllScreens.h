#pragma once

#include "app/ScreenTable.h"

namespace spanwell {

// Every screen's view and the cleanup sheet, as the screens' folders give them.
ScreenTable allScreens();

}  // namespace spanwell
