/*
 * Works out which copies in a group of identical files a cleanup may remove, and how many files
 * and bytes that frees. It also gives plan actions their equality and hashing. Hard links of one
 * file are recognised by a matching device and inode. A copy that lacks either value counts as a
 * file of its own. The hash reads the same fields, in the same order, that equality compares.
 */
#include "model/PlanRecords.h"

#include <algorithm>
#include <set>
#include <utility>

#include "base/SaturatingMath.h"
#include "platform/Localization.h"

namespace spanwell {

namespace {

void combine(std::size_t& seed, std::size_t value) {
    // Each step folds the current seed back in through two shifts, so the result depends on the
    // values that came before.
    seed ^= value + 0x9E3779B97F4A7C15ULL + (seed << 6) + (seed >> 2);
}

void combineURLs(std::size_t& seed, const std::vector<FileURL>& urls) {
    // The count goes in first, so even an empty list changes the seed.
    combine(seed, urls.size());
    for (const FileURL& url : urls) combine(seed, std::hash<FileURL>{}(url));
}

}  // namespace

bool planActionListsEqual(const std::vector<PlanAction>& a, const std::vector<PlanAction>& b) { return a == b; }

std::string DuplicateGroup::subtitle() const {
    return localizedFormat("^[%lld copy](inflect: true) \u00B7 identical SHA-256", {static_cast<long long>(copies.size())});
}

bool DuplicateGroup::sharesKeeperFile(const DuplicateCopy& copy) const {
    // A keeper is never its own link. A copy with an unknown device or inode never matches, so it
    // stays removable.
    if (copy.isKeeper || !copy.device || !copy.inode) return false;
    return std::any_of(copies.begin(), copies.end(), [&copy](const DuplicateCopy& keeper) {
        return keeper.isKeeper && keeper.device == copy.device && keeper.inode == copy.inode;
    });
}

std::vector<FileURL> DuplicateGroup::removableURLs() const {
    // Links of the keeper's file are left out, because removing them frees no space.
    std::vector<FileURL> urls;
    for (const DuplicateCopy& copy : copies)
        if (!copy.isKeeper && !sharesKeeperFile(copy)) urls.push_back(copy.url);
    return urls;
}

int64_t DuplicateGroup::extraCopies() const {
    // A copy whose file is unknown counts as a file of its own.
    std::set<std::pair<uint64_t, uint64_t>> files;
    int64_t count = 0;
    // Example: keeper (1,7), a link (1,7), another file (1,9) and a copy with no inode count as 1
    // + 0 + 1 + 1 = 3 files, giving 2 extra.
    for (const DuplicateCopy& copy : copies)
        if (!copy.device || !copy.inode || files.emplace(*copy.device, *copy.inode).second) ++count;
    // With no copies this gives 0, not -1.
    return count == 0 ? 0 : count - 1;
}

int64_t DuplicateGroup::extraBytes() const { return saturatingMultiply(eachBytes, extraCopies()); }

}  // namespace spanwell

std::size_t std::hash<spanwell::PlanAction>::operator()(const spanwell::PlanAction& action) const noexcept {
    using spanwell::PlanAction;
    std::size_t seed = 0;
    // The case index goes in first, so a Trash and a DeleteContents with the same URLs hash apart;
    // ThinSnapshots contributes only its index.
    spanwell::combine(seed, action.value.index());
    if (const auto* contents = std::get_if<PlanAction::DeleteContents>(&action.value))
        spanwell::combineURLs(seed, contents->urls);
    else if (const auto* trash = std::get_if<PlanAction::Trash>(&action.value))
        spanwell::combineURLs(seed, trash->urls);
    return seed;
}
