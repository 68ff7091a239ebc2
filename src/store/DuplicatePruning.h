#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "model/PlanRecords.h"

namespace spanwell {

// `groups` without the copies whose path `isGone` names. A group that lost no
// copy stays exactly as it was; one left with fewer than two files (links
// of one file count as one) is dropped. A group left without a keeper makes its newest remaining copy
// (the first of equal dates) the keeper, first in its list and naming the
// group: a group with no keeper would offer every copy for removal. Nothing
// when no group lost a copy.
std::optional<std::vector<DuplicateGroup>> withoutRemovedCopies(
    const std::vector<DuplicateGroup>& groups, const std::function<bool(const std::string& path)>& isGone);

}  // namespace spanwell
