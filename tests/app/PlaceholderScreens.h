#pragma once

#include "app/ScreenTable.h"

namespace spanwell::testing {

// A table whose every screen is a plain view named "placeholder-<screen>": for
// tests of the shell that need views but none of the real screens.
ScreenTable placeholderScreens();

}  // namespace spanwell::testing
