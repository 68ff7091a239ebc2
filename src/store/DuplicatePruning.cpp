/*
 * Drops from the duplicate groups the copies the caller reports gone, keeping each surviving group
 * offerable by electing a new keeper when its keeper went. Nothing is returned when no copy was
 * removed, so callers can keep the groups they already have.
 */
#include "store/DuplicatePruning.h"

#include <algorithm>
#include <utility>

namespace spanwell {

std::optional<std::vector<DuplicateGroup>> withoutRemovedCopies(
    const std::vector<DuplicateGroup>& groups, const std::function<bool(const std::string& path)>& isGone) {
    bool changed = false;
    std::vector<DuplicateGroup> kept;
    kept.reserve(groups.size());
    for (const DuplicateGroup& group : groups) {
        DuplicateGroup remaining = group;
        std::erase_if(remaining.copies, [&](const DuplicateCopy& copy) { return isGone(copy.url.path); });
        // An unchanged size means nothing was erased, so the group is kept as the original.
        if (remaining.copies.size() == group.copies.size()) {
            kept.push_back(group);
            continue;
        }
        changed = true;
        // Left with links of one file only: nothing to offer.
        if (remaining.extraCopies() == 0) continue;
        auto& copies = remaining.copies;
        if (std::none_of(copies.begin(), copies.end(), [](const DuplicateCopy& copy) { return copy.isKeeper; })) {
            // max_element returns the first of several equal maxima, which gives the tie rule.
            // Dates compare by `seconds` only.
            auto newest = std::max_element(copies.begin(), copies.end(), [](const auto& a, const auto& b) {
                return a.modified.seconds < b.modified.seconds;
            });
            newest->isKeeper = true;
            // The rotation moves the new keeper to the front and keeps the other copies in their
            // order.
            std::rotate(copies.begin(), newest, std::next(newest));
            remaining.name = copies.front().url.lastPathComponent();
        }
        kept.push_back(std::move(remaining));
    }
    if (!changed) return std::nullopt;
    return kept;
}

}  // namespace spanwell
