// The merge of two walk results, each field's rule in one place.
#include "scan/WalkResult.h"

#include <iterator>
#include <utility>

#include "base/SaturatingMath.h"

namespace spanwell {

namespace {

// Moving the whole vector when `into` is empty avoids moving element by element; the order stays
// `into`'s items, then `from`'s.
template <typename Item>
void append(std::vector<Item>& into, std::vector<Item>&& from) {
    if (into.empty())
        into = std::move(from);
    else
        into.insert(into.end(), std::make_move_iterator(from.begin()), std::make_move_iterator(from.end()));
    // Clearing leaves the moved-from vector in a known empty state, whichever branch ran.
    from.clear();
}

}  // namespace

void mergeSizeIndex(SizeIndex& into, SizeIndex&& from, SizeIndexRule rule) {
    switch (rule) {
        case SizeIndexRule::firstStays:
            into.merge(from);  // moves the entries whose paths `into` lacks
            break;
        case SizeIndexRule::newerReplaces:
            for (auto& [path, bytes] : from) into.insert_or_assign(path, bytes);
            break;
    }
    // Under firstStays, merge() leaves behind the entries whose paths `into` already had; they are
    // dropped here.
    from.clear();
}

void mergeWalk(WalkResult& into, WalkResult&& from, SizeIndexRule rule) {
    append(into.largeFiles, std::move(from.largeFiles));
    mergeSizeIndex(into.sizeIndex, std::move(from.sizeIndex), rule);
    into.unreadableDirectories = saturatingAdd(into.unreadableDirectories, from.unreadableDirectories);
    into.directoriesVisited = saturatingAdd(into.directoriesVisited, from.directoriesVisited);
    into.visitedBytes = saturatingAdd(into.visitedBytes, from.visitedBytes);
    append(into.hardLinks, std::move(from.hardLinks));
    into.sharing.parts = saturatingAdd(into.sharing.parts, from.sharing.parts);
    into.sharing.foldersGiven = saturatingAdd(into.sharing.foldersGiven, from.sharing.foldersGiven);
    into.sharing.foldersWalkedAgain = saturatingAdd(into.sharing.foldersWalkedAgain, from.sharing.foldersWalkedAgain);
    // The sums are zeroed, so merging the same `from` again adds nothing; the vectors were emptied
    // by append.
    from.unreadableDirectories = from.directoriesVisited = from.visitedBytes = 0;
    from.sharing = {};
}

}  // namespace spanwell
