/*
 * Builds the texts and the age rule for the large files screen from the scan's records.
 */
#include "screens/cleanup/large/LargeFilesLook.h"

#include "base/PathText.h"
#include "model/Formatters.h"
#include "platform/Localization.h"
#include "scan/TreeNodeBuilder.h"

namespace spanwell {

std::string largeFilesFootnote() {
    return localized("Files of ") + formatBytes(largeFileThreshold) +
           localized(" or more found during the scan, ranked by size. Double-click to reveal in Finder.");
}

// Twelve or more whole months since last access counts as long unopened. Eleven months does not.
bool isLongUnopened(const LargeFile& file, Date now) { return file.monthsSinceAccess(now) >= 12; }

std::string parentFolderText(const LargeFile& file) { return displayPath(FileURL(parentFolder(file.url.path))); }

}  // namespace spanwell
