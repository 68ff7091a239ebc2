#include "services/Cleaner.h"

#include <sys/stat.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <type_traits>
#include <unordered_set>
#include <variant>

#include "model/Formatters.h"
#include "base/SaturatingMath.h"
#include "base/PathText.h"
#include "platform/Paths.h"
#include "platform/SafeRemoval.h"
#include "scan/Catalogue.h"
#include "services/LocalSnapshots.h"

namespace spanwell {

namespace {

constexpr double oneDay = 86'400;

void addListing(const std::string& folder, const std::vector<ListedEntry>& entries, std::vector<Cleaner::Work>& steps) {
    for (const auto& entry : entries)
        steps.push_back({Cleaner::Work::Kind::remove, FileURL(childPath(folder, entry.name)), entry.identity});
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

}  // namespace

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

std::vector<Cleaner::Work> Cleaner::works(const std::vector<PlanAction>& actions, bool useTrash) const {
    std::vector<Work> steps;
    std::optional<std::vector<std::string>> trashFolders;  // read once, when a cache place is to be emptied
    for (const auto& action : actions) {
        std::visit(
            [&](const auto& payload) {
                using Payload = std::decay_t<decltype(payload)>;
                if constexpr (std::is_same_v<Payload, PlanAction::DeleteContents>) {
                    for (const auto& url : payload.urls) expandFolder(url, steps, trashFolders);
                } else if constexpr (std::is_same_v<Payload, PlanAction::Trash>) {
                    for (const auto& url : payload.urls)
                        steps.push_back({useTrash ? Work::Kind::trash : Work::Kind::remove, url, std::nullopt});
                } else {
                    steps.push_back({Work::Kind::thinSnapshots, FileURL(), std::nullopt});
                }
            },
            action.value);
    }
    return steps;
}

void Cleaner::expandFolder(const FileURL& url, std::vector<Work>& steps,
                           std::optional<std::vector<std::string>>& trashFolders) const {
    const std::string folder = trimTrailingSlashes(url.path);
    const bool isTrash = folder == trash_.homeFolder();
    if (!isTrash && !trashFolders) trashFolders = trash_.folders();
    if (guard_.checkFolderToEmpty(url.path, isTrash ? std::vector<std::string>() : *trashFolders)) {
        steps.push_back({Work::Kind::failed, url, std::nullopt});
        return;
    }
    if (isTrash) {
        expandTrash(url, steps);
        return;
    }
    const KeptEntries kept = keptEntries(folder, excluded_);
    if (kept.all) return;
    FolderListing listing =
        listFolderNoFollow(folder, [&kept](const std::string& name) { return !kept.keeps(name); });
    // A folder that is not there has nothing to delete; one that cannot be
    // read is not clean, and says so.
    if (listing.status == FolderListing::Status::failed) steps.push_back({Work::Kind::failed, url, std::nullopt});
    addListing(folder, listing.entries, steps);
}

void Cleaner::expandTrash(const FileURL& url, std::vector<Work>& steps) const {
    const std::string home = trash_.resolvedHomeFolder();
    // A home trash that is a link, or anything but a folder, is not emptied
    // through: that would delete what lies where it leads.
    if (std::optional<PathStatus> status = statusNoFollow(home); status && !status->identity.isDirectory())
        steps.push_back({Work::Kind::failed, url, std::nullopt});
    for (const std::string& folder : trash_.folders()) {
        // Each item takes its info file along when it goes (see remove); info
        // files without an item are steps of their own, and the others need
        // no look.
        FolderListing items = listFolderNoFollow(folder + "/files");
        std::unordered_set<std::string> withItem;
        for (const auto& entry : items.entries) withItem.insert(entry.name + ".trashinfo");
        FolderListing orphans = listFolderNoFollow(
            folder + "/info", [&withItem](const std::string& name) { return !withItem.contains(name); });
        if (items.status == FolderListing::Status::failed || orphans.status == FolderListing::Status::failed) {
            // The home trash is the one the action names.
            steps.push_back({Work::Kind::failed, folder == home ? url : FileURL(folder), std::nullopt});
            continue;
        }
        addListing(folder + "/files", items.entries, steps);
        addListing(folder + "/info", orphans.entries, steps);
    }
}

std::string Cleaner::progressText(const Work& work) {
    switch (work.kind) {
        case Work::Kind::trash:
            return "Moving " + work.url.lastPathComponent() + " to the Trash\u2026";
        case Work::Kind::thinSnapshots:
            return "Thinning local snapshots\u2026";
        case Work::Kind::remove:
        case Work::Kind::failed:
            break;
    }
    return "Removing " + work.url.lastPathComponent() + "\u2026";
}

void Cleaner::perform(const Work& work, CleanupOutcome& outcome, RunState& state) const {
    auto fail = [&] { outcome.failures.push_back(displayPath(work.url)); };
    switch (work.kind) {
        case Work::Kind::failed:
            fail();
            return;
        case Work::Kind::thinSnapshots:
            if (!thinner_(Date::now().adding(-oneDay))) {
                outcome.failures.emplace_back(snapshotThinningFailure);
                outcome.needsAdministrator = true;
            }
            return;
        case Work::Kind::trash: {
            if (guard_.checkItem(work.url.path)) return fail();
            std::optional<Trash::Placement> placed = trash_.moveToTrash(work.url.path);
            if (!placed) return fail();
            // Measured where it now lies: the item that moved, reached without
            // links, and nothing is walked for an item that stays.
            const int64_t size = allocatedSize(placed->trashFolder + "/files/" + placed->name);
            outcome.bytesFreed = saturatingAdd(outcome.bytesFreed, size);
            ++outcome.itemsRemoved;
            return;
        }
        case Work::Kind::remove:
            if (guard_.checkItem(work.url.path)) return fail();
            remove(work, outcome, state);
            return;
    }
}

void Cleaner::remove(const Work& work, CleanupOutcome& outcome, RunState& state) const {
    // The guard passed the path: plain, absolute and not "/".
    const std::string path = trimTrailingSlashes(work.url.path);
    auto removeAt = [&state](const std::string& item, const std::optional<FileIdentity>& expected) {
        const int folder = state.folder(item.substr(0, std::max<size_t>(item.rfind('/'), 1)));
        if (folder < 0) {
            RemovalResult missing;
            missing.alreadyGone = errno == ENOENT;
            return missing;
        }
        return removeEntry(folder, item.substr(item.rfind('/') + 1), expected);
    };
    // What a removal frees is counted as it goes, so a removal that stops
    // part-way still reports the bytes it did free.
    RemovalResult removal = removeAt(path, work.listed);
    outcome.bytesFreed = saturatingAdd(outcome.bytesFreed, removal.bytesRemoved);
    // An entry of a folder being emptied that another removal took meanwhile
    // (two emptyings of the Trash at once) is that one's to count.
    const bool takenElsewhere = removal.alreadyGone && work.listed;
    if (!removal.removed && !takenElsewhere) {
        outcome.failures.push_back(displayPath(work.url));
        return;
    }
    if (removal.removed) ++outcome.itemsRemoved;
    // An item of a trash goes with its info file.
    if (!parentFolder(path).ends_with("/files")) return;
    if (!state.trashFolders) state.trashFolders = trash_.folders();
    if (std::optional<std::string> info = trashInfoFile(path, *state.trashFolders))
        outcome.bytesFreed = saturatingAdd(outcome.bytesFreed, removeAt(*info, std::nullopt).bytesRemoved);
}

CleanupOutcome Cleaner::runWorks(const std::vector<Work>& steps, const CleanupToken& token,
                                 const Progress& progress) const {
    auto report = [&](const std::string& line, double fraction) {
        if (progress) progress(line, fraction);
    };
    CleanupOutcome outcome;
    RunState state;
    const size_t count = steps.size();
    for (size_t i = 0; i < count; ++i) {
        if (token.isStopped()) {
            report("Stopped", 1.0);
            outcome.cancelled = true;
            return outcome;
        }
        if (progress) progress(progressText(steps[i]), static_cast<double>(i) / static_cast<double>(count));
        perform(steps[i], outcome, state);
    }
    report("Finished", 1.0);
    return outcome;
}

CleanupOutcome Cleaner::run(const std::vector<PlanAction>& actions, const CleanupToken& token, bool useTrash,
                            const Progress& progress) const {
    return runWorks(works(actions, useTrash), token, progress);
}

CleanupOutcome Cleaner::run(const std::vector<PlanAction>& actions, const CleanupToken& token) const {
    return runWorks(works(actions, true), token);
}

CleanupOutcome Cleaner::emptyTrash(const CleanupToken& token) const {
    return run({PlanAction::deleteContents({FileURL(layout_.trashFolder)})}, token);
}

}  // namespace spanwell
