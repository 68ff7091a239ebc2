#include "store/DuplicateCopyCheck.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <unordered_map>
#include <variant>

#include "base/SaturatingMath.h"
#include "services/ContentDigest.h"

namespace spanwell {

namespace {

// The status of the regular file at `path`, every folder on the way and the
// file itself reached without following a link.
std::optional<struct stat> regularFileStatus(const std::string& path) {
    std::optional<ParentFolder> parent = openParentNoFollow(path);
    struct stat status;
    if (!parent || ::fstatat(parent->fd.get(), parent->name.c_str(), &status, AT_SYMLINK_NOFOLLOW) != 0 ||
        !S_ISREG(status.st_mode))
        return std::nullopt;
    return status;
}

// Whether the file is as the search recorded it, its date read as the search reads it.
bool isAsRecorded(const struct stat& status, int64_t bytes, Date modified) {
    FileStamp stamp;
    stamp.size = static_cast<int64_t>(status.st_size);
    stamp.modifiedNanoseconds =
        static_cast<int64_t>(status.st_mtim.tv_sec) * 1'000'000'000 + static_cast<int64_t>(status.st_mtim.tv_nsec);
    return stamp.size == bytes && stamp.modified() == modified;
}

void add(CleanupOutcome& total, CleanupOutcome part) {
    total.bytesFreed = saturatingAdd(total.bytesFreed, part.bytesFreed);
    total.itemsRemoved = saturatingAdd(total.itemsRemoved, part.itemsRemoved);
    total.itemsTrashed = saturatingAdd(total.itemsTrashed, part.itemsTrashed);
    total.bytesTrashed = saturatingAdd(total.bytesTrashed, part.bytesTrashed);
    for (std::string& failure : part.failures) total.failures.push_back(std::move(failure));
    total.needsAdministrator = total.needsAdministrator || part.needsAdministrator;
    total.cancelled = part.cancelled;
}

}  // namespace

std::vector<DuplicateCopyCheck> duplicateCopyChecks(const std::vector<PlanAction>& actions,
                                                    const std::vector<DuplicateGroup>& groups) {
    std::unordered_map<std::string, std::pair<const DuplicateGroup*, const DuplicateCopy*>> copies;
    for (const DuplicateGroup& group : groups)
        for (const DuplicateCopy& copy : group.copies)
            if (!copy.isKeeper) copies.try_emplace(copy.url.path, &group, &copy);
    std::vector<DuplicateCopyCheck> checks;
    for (const PlanAction& action : actions) {
        const auto* trash = std::get_if<PlanAction::Trash>(&action.value);
        if (!trash) continue;
        for (const FileURL& url : trash->urls) {
            auto found = copies.find(url.path);
            if (found == copies.end()) continue;
            const auto& [group, copy] = found->second;
            DuplicateCopyCheck check{copy->url, copy->modified, std::nullopt, Date{}, group->eachBytes};
            for (const DuplicateCopy& other : group->copies) {
                if (!other.isKeeper) continue;
                check.keeper = other.url;
                check.keeperModified = other.modified;
                break;
            }
            checks.push_back(std::move(check));
        }
    }
    return checks;
}

std::optional<FileIdentity> verifiedCopy(const DuplicateCopyCheck& check) {
    if (!check.keeper) return std::nullopt;
    const std::optional<struct stat> keeper = regularFileStatus(check.keeper->path);
    if (!keeper || !isAsRecorded(*keeper, check.bytes, check.keeperModified)) return std::nullopt;
    const std::optional<struct stat> copy = regularFileStatus(check.copy.path);
    if (!copy || !isAsRecorded(*copy, check.bytes, check.copyModified)) return std::nullopt;
    return FileIdentity::of(*copy);
}

CleanupOutcome runCheckedCleanup(const Cleaner& cleaner, const std::vector<PlanAction>& actions,
                                 const std::vector<DuplicateCopyCheck>& checks, const CleanupToken& token,
                                 bool useTrash, const Cleaner::Progress& progress) {
    std::unordered_map<std::string, const DuplicateCopyCheck*> checkOf;
    for (const DuplicateCopyCheck& check : checks) checkOf.try_emplace(check.copy.path, &check);
    // The steps as the Cleaner makes them, each with the check of its item;
    // only items the run moves or deletes as a whole are checked, never an
    // entry of a folder being emptied.
    std::vector<Cleaner::Work> steps;
    std::vector<const DuplicateCopyCheck*> stepChecks;
    bool anyCheck = false;
    for (const PlanAction& action : actions) {
        const bool isTrash = std::holds_alternative<PlanAction::Trash>(action.value);
        for (Cleaner::Work& step : cleaner.works({action}, useTrash)) {
            const auto found = isTrash ? checkOf.find(step.url.path) : checkOf.end();
            stepChecks.push_back(found == checkOf.end() ? nullptr : found->second);
            anyCheck = anyCheck || stepChecks.back();
            steps.push_back(std::move(step));
        }
    }
    if (!anyCheck) return cleaner.runWorks(steps, token, progress);

    // One step at a time, so that each check comes right before its step:
    // an earlier step of the same run may have removed a keeper.
    CleanupOutcome total;
    const size_t count = steps.size();
    for (size_t i = 0; i < count; ++i) {
        Cleaner::Work step = steps[i];
        if (stepChecks[i]) {
            if (std::optional<FileIdentity> identity = verifiedCopy(*stepChecks[i])) step.listed = identity;
            else step.kind = Cleaner::Work::Kind::failed;
        }
        // A run of one step tells its step's line (at 0) and then "Finished",
        // or, stopped, only "Stopped": the lines are passed on as one run of
        // all the steps would tell them.
        bool toldStep = false;
        const bool isLast = i + 1 == count;
        const auto relay = [&](const std::string& line, double fraction) {
            if (!progress) return;
            if (fraction < 1) {
                toldStep = true;
                progress(line, static_cast<double>(i) / static_cast<double>(count));
            } else if (!toldStep || isLast) {
                progress(line, 1.0);
            }
        };
        add(total, cleaner.runWorks({step}, token, relay));
        if (total.cancelled) break;
    }
    return total;
}

}  // namespace spanwell
