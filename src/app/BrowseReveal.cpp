#include "app/BrowseReveal.h"

namespace spanwell {

std::string revealedPath(const std::optional<std::string>& browseSelection, const std::string& home) {
    if (!browseSelection || browseSelection->empty()) return home;
    const std::string& id = *browseSelection;
    const size_t mark = id.find("\u200B");
    if (mark == std::string::npos) return id;
    // The mark follows the holding folder's "/" ("/a/b/\u200Bsmaller items").
    if (mark <= 1) return "/";
    return id.substr(0, mark - 1);
}

}  // namespace spanwell
