#pragma once

namespace spanwell {

class ScreenTable;

// The cleanup screens: browse by size, large and old files, duplicates,
// temporary files and unused applications.
void addCleanupScreens(ScreenTable& table);

}  // namespace spanwell
