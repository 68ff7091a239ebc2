#include "services/Cleaner.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <new>
#include <type_traits>
#include <unordered_map>
#include <unordered_set>
#include <variant>

#include "model/Formatters.h"
#include "base/SaturatingMath.h"
#include "base/PathText.h"
#include "platform/Paths.h"
#include "platform/SafeRemoval.h"
#include "scan/Catalogue.h"
#include "services/ContentDigest.h"
#include "services/InstalledApps.h"
#include "services/LocalSnapshots.h"

namespace spanwell {

namespace {

constexpr double oneDay = 86'400;

void addListing(const std::string& folder, const std::vector<ListedEntry>& entries, std::vector<Cleaner::Step>& steps) {
    for (const auto& entry : entries)
        steps.push_back({Cleaner::Step::Kind::remove, FileURL(childPath(folder, entry.name)), entry.identity});
}

Cleaner::Step failedStep(const FileURL& url, std::string reason = {}) {
    return {Cleaner::Step::Kind::failed, url, std::nullopt, std::move(reason)};
}

// A device, socket or pipe is no file a person keeps, and taking one away
// can break the system: it never goes as an item.
bool isSpecialFile(uint32_t kind) {
    return kind == S_IFCHR || kind == S_IFBLK || kind == S_IFIFO || kind == S_IFSOCK;
}

// The entries of `folder` that emptying it must leave alone for the user's
// exclusions: each that is, lies in or holds an excluded folder. Paths are
// compared as given and with links resolved, so an exclusion picked through
// another spelling of the folder holds too.
struct KeptEntries {
    bool all = false;  // the folder itself is, or lies in, an excluded folder
    std::unordered_set<std::string> names;

    bool keeps(const std::string& name) const { return all || names.contains(name); }
};

KeptEntries keptEntries(const std::string& folder, const std::unordered_set<std::string>& excluded) {
    KeptEntries kept;
    if (excluded.empty()) return kept;
    std::vector<std::string> spellings{folder};
    if (std::optional<std::string> resolved = resolvedPath(folder); resolved && *resolved != folder)
        spellings.push_back(*resolved);
    for (const std::string& given : excluded) {
        if (!given.starts_with('/')) continue;  // names no folder a walk meets either
        std::vector<std::string> exclusions{trimTrailingSlashes(given)};
        if (std::optional<std::string> resolved = resolvedPath(given); resolved && *resolved != exclusions[0])
            exclusions.push_back(*resolved);
        for (const std::string& exclusion : exclusions)
            for (const std::string& spelling : spellings) {
                if (isWithin(spelling, exclusion)) {
                    kept.all = true;
                    return kept;
                }
                if (!isStrictlyWithin(exclusion, spelling)) continue;
                const size_t start = spelling == "/" ? 1 : spelling.size() + 1;
                kept.names.insert(exclusion.substr(start, exclusion.find('/', start) - start));
            }
    }
    return kept;
}

// Whether a duplicate copy, found as `copy`, still holds the contents of its
// kept copy, found as `kept`. The search's word holds while neither file's
// status changed since it read them: their sizes and modification times,
// checked already, can be given back after a rewrite, their status change
// times cannot. Otherwise (or when the search did not record them) both
// files are read again, side by side, and must hold the same bytes.
bool holdSameContents(const StagedItem& item, const ItemCheck& copy, const ItemCheck& kept) {
    const ListedItem& keeper = *item.keeper;
    const auto unchanged = [](const ListedItem& listed, const ItemCheck& check) {
        return listed.statusChanged && *listed.statusChanged == check.statusChanged;
    };
    if (unchanged(item.listed, copy) && unchanged(keeper, kept)) return true;
    if (!item.listed.length || keeper.length != item.listed.length) return false;
    const int64_t length = *item.listed.length;
    try {
        ContentReader reader;
        const std::vector<std::optional<ContentReader::Content>> read = reader.contents({
            {&item.listed.path, {copy.found.device, copy.found.inode, length}, std::nullopt, false},
            {&keeper.path, {kept.found.device, kept.found.inode, length}, std::nullopt, false},
        });
        return read[0] && read[1] && read[0]->digest == read[1]->digest;
    } catch (const std::bad_alloc&) {
        return false;
    }
}

}  // namespace

// The staged items by path.
class Cleaner::StagedIndex {
public:
    explicit StagedIndex(const std::vector<StagedItem>& items) {
        for (const StagedItem& item : items) byPath_.try_emplace(trimTrailingSlashes(item.listed.path), &item);
    }
    const StagedItem* find(std::string_view path) const {
        auto found = byPath_.find(trimTrailingSlashes(path));
        return found == byPath_.end() ? nullptr : found->second;
    }

    // Whether the application listing finds an application at `item`'s
    // application and lists the item as it or one of its places. Each
    // application is looked up once a run.
    bool listsWithApplication(const StagedItem& item, const Layout& layout) const {
        const std::string app = trimTrailingSlashes(item.application);
        auto found = appPlaces_.find(app);
        if (found == appPlaces_.end()) found = appPlaces_.emplace(app, listedAppPlaces(app, layout)).first;
        if (!found->second) return false;
        const std::string path = trimTrailingSlashes(item.listed.path);
        return std::any_of(found->second->begin(), found->second->end(),
                           [&path](const FileURL& place) { return trimTrailingSlashes(place.path) == path; });
    }

private:
    std::unordered_map<std::string, const StagedItem*> byPath_;
    mutable std::unordered_map<std::string, std::optional<std::vector<FileURL>>> appPlaces_;
};

// The steps of one folder being emptied: [begin, end) of the run's steps.
struct Cleaner::FolderSteps {
    std::string path;
    size_t begin = 0;
    size_t end = 0;
};

// What the steps of one run share. The entries of an emptied folder follow
// one another, each with its info file in the Trash, so the last two folders
// removed from stay open rather than being walked to from "/" at every step.
struct Cleaner::RunState {
    struct OpenFolder {
        std::string path;
        UniqueFd fd;
    };
    std::array<OpenFolder, 2> recent;
    std::optional<std::vector<std::string>> trashFolders;

    // The folder at a plain absolute path, reached without links when it is
    // first asked for; -1 (with errno) when it cannot be.
    int folder(const std::string& path) {
        if (recent[0].fd && recent[0].path == path) return recent[0].fd.get();
        std::swap(recent[0], recent[1]);
        if (recent[0].fd && recent[0].path == path) return recent[0].fd.get();
        UniqueFd fd = openFolderNoFollow(path, false);
        const int error = errno;
        recent[0] = {path, std::move(fd)};
        errno = error;
        return recent[0].fd.get();
    }
};

Cleaner::Cleaner(Layout layout, SnapshotThinner thinner) : Cleaner(std::move(layout), {}, std::move(thinner)) {}

Cleaner::Cleaner(Layout layout, std::unordered_set<std::string> excluded, SnapshotThinner thinner)
    : layout_(std::move(layout)),
      excluded_(std::move(excluded)),
      guard_(CleanupGuard::forLayout(layout_)),
      trash_(layout_.trashFolder, layout_.root, layout_.home),
      scope_(layout_, trash_),
      thinner_(std::move(thinner)) {
    // A copy of the layout: the thinner may outlive this object's address.
    if (!thinner_) thinner_ = [layout = layout_](Date cutoff) { return deleteLocalSnapshots(cutoff, layout); };
}

int64_t Cleaner::trashBytes() const {
    int64_t bytes = 0;
    for (const std::string& folder : trash_.folders())
        for (const char* part : {"/files", "/info"}) bytes = saturatingAdd(bytes, measureDirectory(folder + part));
    return bytes;
}

int64_t Cleaner::allocatedSize(const std::string& path) {
    struct stat status;
    if (::lstat(path.c_str(), &status) != 0) return 0;
    if (S_ISDIR(status.st_mode)) return measureDirectory(path);
    return static_cast<int64_t>(status.st_blocks) * 512;
}

std::vector<Cleaner::Step> Cleaner::expand(const std::vector<PlanAction>& actions, bool useTrash,
                                           const StagedIndex* staged, std::vector<FolderSteps>* folders) const {
    std::vector<Step> steps;
    std::optional<std::vector<std::string>> trashFolders;  // read once, when a cache place is to be emptied
    for (const auto& action : actions) {
        std::visit(
            [&](const auto& payload) {
                using Payload = std::decay_t<decltype(payload)>;
                if constexpr (std::is_same_v<Payload, PlanAction::DeleteContents>) {
                    for (const auto& url : payload.urls) {
                        const size_t begin = steps.size();
                        expandFolder(url, steps, staged, trashFolders);
                        if (folders) folders->push_back({url.path, begin, steps.size()});
                    }
                } else if constexpr (std::is_same_v<Payload, PlanAction::Trash>) {
                    for (const auto& url : payload.urls)
                        steps.push_back({useTrash ? Step::Kind::trash : Step::Kind::remove, url, std::nullopt});
                } else {
                    steps.push_back({Step::Kind::thinSnapshots, FileURL(), std::nullopt});
                }
            },
            action.value);
    }
    return steps;
}

void Cleaner::expandFolder(const FileURL& url, std::vector<Step>& steps, const StagedIndex* staged,
                           std::optional<std::vector<std::string>>& trashFolders) const {
    const std::string folder = trimTrailingSlashes(url.path);
    const bool isTrash = folder == trash_.homeFolder();
    if (!isTrash && !trashFolders) trashFolders = trash_.folders();
    if (guard_.checkFolderToEmpty(url.path, isTrash ? std::vector<std::string>() : *trashFolders)) {
        steps.push_back(failedStep(url));
        return;
    }
    if (staged) {
        // A folder stays when it is emptied, so only where it lies counts,
        // and that it is still the folder listed.
        const StagedItem* item = staged->find(folder);
        std::optional<std::string> refused;
        if (!item) refused = reasonText(RemovalReason::notListed);
        else if (!item->refusal.empty()) refused = item->refusal;
        else if (std::optional<RemovalReason> scope = scope_.check(folder, false)) refused = reasonText(*scope);
        else if (checkListedItem(item->listed).change == ItemChange::changed) refused = reasonText(RemovalReason::changed);
        if (refused) {
            steps.push_back(failedStep(url, std::move(*refused)));
            return;
        }
    }
    if (isTrash) {
        expandTrash(url, steps);
        return;
    }
    const KeptEntries kept = keptEntries(folder, excluded_);
    if (kept.all) return;
    FolderListing listing = listFolderNoFollow(
        folder, [&kept](const std::string& name) { return !kept.keeps(name); }, ListingDetail::identity);
    // A folder that is not there has nothing to delete; one that cannot be
    // read is not clean, and says so.
    if (listing.status == FolderListing::Status::failed) steps.push_back(failedStep(url));
    addListing(folder, listing.entries, steps);
}

void Cleaner::expandTrash(const FileURL& url, std::vector<Step>& steps) const {
    const std::string home = trash_.resolvedHomeFolder();
    // A home trash that is a link, or anything but a folder, is not emptied
    // through: that would delete what lies where it leads.
    if (std::optional<PathStatus> status = statusNoFollow(home); status && !status->identity.isDirectory())
        steps.push_back({Step::Kind::failed, url, std::nullopt});
    for (const std::string& folder : trash_.folders()) {
        // Each item takes its info file along when it goes (see remove); info
        // files without an item are steps of their own, and the others need
        // no look.
        FolderListing items = listFolderNoFollow(folder + "/files", {}, ListingDetail::identity);
        std::unordered_set<std::string> withItem;
        for (const auto& entry : items.entries) withItem.insert(entry.name + ".trashinfo");
        FolderListing orphans = listFolderNoFollow(
            folder + "/info", [&withItem](const std::string& name) { return !withItem.contains(name); },
            ListingDetail::identity);
        if (items.status == FolderListing::Status::failed || orphans.status == FolderListing::Status::failed) {
            // The home trash is the one the action names.
            steps.push_back(failedStep(folder == home ? url : FileURL(folder)));
            continue;
        }
        addListing(folder + "/files", items.entries, steps);
        addListing(folder + "/info", orphans.entries, steps);
    }
}

std::string Cleaner::progressText(const Step& step) {
    switch (step.kind) {
        case Step::Kind::trash:
            return "Moving " + step.url.lastPathComponent() + " to the Trash\u2026";
        case Step::Kind::thinSnapshots:
            return "Thinning local snapshots\u2026";
        case Step::Kind::remove:
        case Step::Kind::failed:
            break;
    }
    return "Removing " + step.url.lastPathComponent() + "\u2026";
}

Cleaner::Cleared Cleaner::clearItem(const std::string& path, const StagedIndex* staged) const {
    if (guard_.checkItem(path)) return Cleared::plainFailure();
    if (std::optional<RemovalReason> scope = scope_.check(path, true)) return Cleared::refused(reasonText(*scope));
    const StagedItem* item = staged ? staged->find(path) : nullptr;
    if (staged && !item) return Cleared::refused(reasonText(RemovalReason::notListed));
    if (item && !item->refusal.empty()) return Cleared::refused(item->refusal);
    // An application is only where the application listing finds one, and
    // takes along only the places it lists with it.
    if (item && !item->application.empty() && !staged->listsWithApplication(*item, layout_))
        return Cleared::refused(reasonText(RemovalReason::notListed));
    std::optional<ParentFolder> parent = openParentNoFollow(trimTrailingSlashes(path));
    struct stat status;
    if (!parent || ::fstatat(parent->fd.get(), parent->name.c_str(), &status, AT_SYMLINK_NOFOLLOW) != 0)
        return Cleared::plainFailure();  // not there: the plain failure of a missing item
    const FileIdentity found = FileIdentity::of(status);
    if (isSpecialFile(found.kind)) return Cleared::refused(reasonText(RemovalReason::notFileOrFolder));
    if (!item) return Cleared::goes(found);
    const ItemCheck check = checkListedItem(parent->fd.get(), parent->name, item->listed);
    if (check.change == ItemChange::gone) return Cleared::plainFailure();
    if (check.change) return Cleared::refused(reasonText(RemovalReason::changed));
    // A copy goes only while the contents it was found equal to stay.
    if (item->needsKeeper) {
        if (!item->keeper) return Cleared::refused(reasonText(RemovalReason::keptCopyChanged));
        const ItemCheck kept = checkListedItem(*item->keeper);
        if (kept.change) return Cleared::refused(reasonText(RemovalReason::keptCopyChanged));
        if (!holdSameContents(*item, check, kept)) return Cleared::refused(reasonText(RemovalReason::contentsDiffer));
    }
    // Still of the kind and size listed, but that alone does not tell it
    // from another file of that size put in its place.
    if (!identifiesObject(item->listed)) return Cleared::refused(reasonText(RemovalReason::notIdentified));
    return Cleared::goes(check.found);
}

bool Cleaner::perform(const Step& step, CleanupOutcome& outcome, RunState& state, const StagedIndex* staged) const {
    auto fail = [&](const std::string& reason) {
        outcome.failures.push_back(failureText(displayPath(step.url), reason));
        return false;
    };
    switch (step.kind) {
        case Step::Kind::failed:
            return fail(step.reason);
        case Step::Kind::thinSnapshots:
            if (!thinner_(Date::now().adding(-oneDay))) {
                outcome.failures.emplace_back(snapshotThinningFailure);
                outcome.needsAdministrator = true;
                return false;
            }
            return true;
        case Step::Kind::trash:
        case Step::Kind::remove:
            break;
    }
    // An entry of a folder being emptied was checked when it was listed.
    if (step.listed) return remove(step, step.listed, outcome, state);
    const Cleared cleared = clearItem(step.url.path, staged);
    if (cleared.verdict != Cleared::Verdict::goes) return fail(cleared.reason);
    if (step.kind == Step::Kind::remove) {
        if (!remove(step, cleared.expected, outcome, state)) return false;
    } else {
        std::optional<Trash::Placement> placed = trash_.moveToTrash(step.url.path, cleared.expected);
        if (!placed) return fail({});
        // Measured where it now lies: the item that moved, reached without
        // links, and nothing is walked for an item that stays.
        const int64_t size = allocatedSize(placed->trashFolder + "/files/" + placed->name);
        outcome.bytesFreed = saturatingAdd(outcome.bytesFreed, size);
        ++outcome.itemsRemoved;
        outcome.bytesTrashed = saturatingAdd(outcome.bytesTrashed, size);
        ++outcome.itemsTrashed;
    }
    outcome.removedItems.push_back(step.url.path);
    return true;
}

bool Cleaner::remove(const Step& step, const std::optional<FileIdentity>& expected, CleanupOutcome& outcome,
                     RunState& state) const {
    // The guard passed the path: plain, absolute and not "/".
    const std::string path = trimTrailingSlashes(step.url.path);
    auto removeAt = [&state](const std::string& item, const std::optional<FileIdentity>& identity) {
        const int folder = state.folder(item.substr(0, std::max<size_t>(item.rfind('/'), 1)));
        if (folder < 0) {
            RemovalResult missing;
            missing.alreadyGone = errno == ENOENT;
            return missing;
        }
        return removeEntry(folder, item.substr(item.rfind('/') + 1), identity);
    };
    // What a removal frees is counted as it goes, so a removal that stops
    // part-way still reports the bytes it did free.
    RemovalResult removal = removeAt(path, expected);
    outcome.bytesFreed = saturatingAdd(outcome.bytesFreed, removal.bytesRemoved);
    // An entry of a folder being emptied that another removal took meanwhile
    // (two emptyings of the Trash at once) is that one's to count.
    const bool takenElsewhere = removal.alreadyGone && step.listed;
    if (!removal.removed && !takenElsewhere) {
        outcome.failures.push_back(displayPath(step.url));
        return false;
    }
    if (removal.removed) ++outcome.itemsRemoved;
    // An item of a trash goes with its info file.
    if (parentFolder(path).ends_with("/files")) {
        if (!state.trashFolders) state.trashFolders = trash_.folders();
        if (std::optional<std::string> info = trashInfoFile(path, *state.trashFolders))
            outcome.bytesFreed = saturatingAdd(outcome.bytesFreed, removeAt(*info, std::nullopt).bytesRemoved);
    }
    return true;
}

CleanupOutcome Cleaner::execute(const std::vector<Step>& steps, const StagedIndex* staged,
                                const std::vector<FolderSteps>& folders, const CleanupToken& token,
                                const Progress& progress) const {
    auto report = [&](const std::string& line, double fraction) {
        if (progress) progress(line, fraction);
    };
    CleanupOutcome outcome;
    RunState state;
    const size_t count = steps.size();
    std::vector<bool> done(count, false);
    size_t reached = 0;
    for (; reached < count; ++reached) {
        if (token.isStopped()) {
            report("Stopped", 1.0);
            outcome.cancelled = true;
            break;
        }
        report(progressText(steps[reached]), static_cast<double>(reached) / static_cast<double>(count));
        done[reached] = perform(steps[reached], outcome, state, staged);
    }
    if (!outcome.cancelled) report("Finished", 1.0);
    // A folder is emptied when the run got through its every entry, and
    // emptied in part when only some of its entries went.
    for (const FolderSteps& folder : folders) {
        const auto begin = done.begin() + static_cast<ptrdiff_t>(folder.begin);
        const auto end = done.begin() + static_cast<ptrdiff_t>(folder.end);
        if (folder.end <= reached && std::all_of(begin, end, [](bool ok) { return ok; }))
            outcome.emptiedFolders.push_back(folder.path);
        else if (std::any_of(begin, end, [](bool ok) { return ok; }))
            outcome.partlyEmptiedFolders.push_back(folder.path);
    }
    return outcome;
}

CleanupOutcome Cleaner::run(const std::vector<PlanAction>& actions, const CleanupToken& token, bool useTrash,
                            const Progress& progress) const {
    std::vector<FolderSteps> folders;
    std::vector<Step> steps = expand(actions, useTrash, nullptr, &folders);
    return execute(steps, nullptr, folders, token, progress);
}

CleanupOutcome Cleaner::run(const std::vector<PlanAction>& actions, const std::vector<StagedItem>& staged,
                            const CleanupToken& token, bool useTrash, const Progress& progress) const {
    const StagedIndex index(staged);
    std::vector<FolderSteps> folders;
    std::vector<Step> steps = expand(actions, useTrash, &index, &folders);
    return execute(steps, &index, folders, token, progress);
}

CleanupOutcome Cleaner::run(const std::vector<PlanAction>& actions, const CleanupToken& token) const {
    return run(actions, token, true, {});
}

CleanupOutcome Cleaner::emptyTrash(const CleanupToken& token) const {
    return run({PlanAction::deleteContents({FileURL(layout_.trashFolder)})}, token);
}

}  // namespace spanwell
