/*
 * Turns each RemovalReason into the localized phrase that follows an item's path in a cleanup's
 * failures, and joins a shown path with such a phrase.
 */
#include "services/RemovalReason.h"

#include "platform/Localization.h"

namespace spanwell {

std::string reasonText(RemovalReason reason) {
    switch (reason) {
        case RemovalReason::notListed:
            // The English phrase is passed to localized, which returns the text to show.
            return localized("not listed by the scan");
        case RemovalReason::outsideScan:
            return localized("outside the scanned folders");
        case RemovalReason::otherFileSystem:
            return localized("on another file system than the scan saw");
        case RemovalReason::protectedFolder:
            return localized("a folder that is never removed");
        case RemovalReason::changed:
            return localized("changed since it was listed");
        case RemovalReason::notFileOrFolder:
            return localized("not a file or folder");
        case RemovalReason::keptCopyChanged:
            return localized("the copy kept of it is gone or changed");
        case RemovalReason::notIdentified:
            return localized("listed without telling which file it is; scan again");
        case RemovalReason::contentsDiffer:
            return localized("no longer the same as the copy kept of it");
    }
    // Reached only by a value outside the listed enumerators, which gets empty text.
    return {};
}

std::string failureText(const std::string& shownPath, const std::string& reason) {
    // Joined with an em dash, as in "/a/b — changed since it was listed"; an empty reason leaves
    // the path alone.
    return reason.empty() ? shownPath : shownPath + " \u2014 " + reason;
}

}  // namespace spanwell
