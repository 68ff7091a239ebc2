#pragma once

#include <string>

#include "base/Date.h"
#include "model/ScanRecords.h"

namespace spanwell {

// The texts of the large and old files screen, from the store's values.

// The footnote under the table: "Files of <200 MB> or more found during the
// scan, ranked by size." and how to reveal a file.
std::string largeFilesFootnote();

// A file left unopened for a year or more shows its age as a warning.
bool isLongUnopened(const LargeFile& file, Date now);

// The parent folder of a file as a row shows it (home folder as "~").
std::string parentFolderText(const LargeFile& file);

}  // namespace spanwell
