#pragma once

// The queue through which the threads of a shared walk hand each other work:
// WorkShare, and what goes through it, GivenFolders with its states
// (waiting, taken, done, takenBack). See SharedWalk.h for how the walk uses it.

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <exception>
#include <mutex>
#include <stop_token>
#include <string>
#include <vector>

#include "model/DirectoryNode.h"
#include "platform/FileDescriptor.h"
#include "scan/HardLinks.h"
#include "scan/WalkResult.h"

namespace spanwell {

// Subfolders of one folder that a walk of a shared walk has listed but not
// entered yet, consecutive in its listing, given to a thread that has
// nothing left to walk. The walk that gave them takes their trees when it
// reaches them, or walks them itself when nobody took them; a file with
// several links counted there that the giver counted meanwhile (in a folder
// before them) makes the giver walk them itself.
struct GivenFolders {
    GivenFolders(UniqueFd parent, std::string parentPath, std::vector<uint64_t> ancestors, const HardLinks* giver)
        : parent(std::move(parent)), parentPath(std::move(parentPath)), ancestors(std::move(ancestors)), links(giver) {}

    // waiting: given, in the queue; taken: a taker walks them; done: walked
    // (or failed), for the giver to receive; takenBack: the giver took them
    // back out of the queue before anyone took them, and walks them itself.
    enum class State { waiting, taken, done, takenBack };

    // The giver's descriptor of their folder, held until they are walked:
    // they are opened below it as the giver would open them.
    UniqueFd parent;
    std::string parentPath;
    std::vector<uint64_t> ancestors;  // the folders their walks are inside, the parent last
    std::vector<std::string> names;
    HardLinks links;  // counts no file the giver met before
    WalkResult walked;
    std::vector<NodePtr> nodes;  // one per name, null for one gone when opened
    std::exception_ptr error;
    State state = State::waiting;  // under the share's lock
};

// What the threads of a shared walk give each other: folders for those that
// wait, and word when a part of the walk is done.
//
// A giver: prepare() (null: nobody waits), fill the names, give(); later
// takeBack(), which either takes them back (nobody took them) or waits until
// the taker's finish(). A taker: take(), walk them, finish().
class WorkShare {
public:
    // Whether a thread waits for a folder: looked up at every folder, so cheap.
    bool wanted() const { return wanted_.load(std::memory_order_relaxed) > 0; }

    // Folders to fill and hand over with give(); null when no thread waits
    // for some any longer. They stay in place until the share is destroyed.
    GivenFolders* prepare(UniqueFd parent, std::string parentPath, std::vector<uint64_t> ancestors,
                          const HardLinks* giver);

    void give(GivenFolders& folders);

    // Takes the folders given first, waiting for some until `stop` or until
    // `enough` holds (checked whenever notify() is called); null then.
    template <typename Enough>
    GivenFolders* take(const std::stop_token& stop, Enough enough) {
        std::unique_lock lock(lock_);
        ++idle_;
        updateWanted();
        offered_.wait(lock, stop, [&] { return !waiting_.empty() || enough(); });
        --idle_;
        GivenFolders* folders = nullptr;
        if (!waiting_.empty() && !stop.stop_requested()) {
            folders = waiting_.front();
            waiting_.pop_front();
            folders->state = GivenFolders::State::taken;
        }
        updateWanted();
        return folders;
    }

    // The taker is done with the folders (walked, or failed with `error` set).
    void finish(GivenFolders& folders);

    // True when nobody took the folders, which the giver then walks itself
    // (their descriptor is closed); otherwise waits until they are walked.
    bool takeBack(GivenFolders& folders);

    // Counts folders whose trees another thread walked and their giver took,
    // and folders walked a second time.
    void noteTaken(size_t folders) { taken_.fetch_add(static_cast<int64_t>(folders), std::memory_order_relaxed); }
    void noteWalkedAgain(size_t folders) {
        walkedAgain_.fetch_add(static_cast<int64_t>(folders), std::memory_order_relaxed);
    }
    int64_t taken() const { return taken_.load(std::memory_order_relaxed); }
    int64_t walkedAgain() const { return walkedAgain_.load(std::memory_order_relaxed); }
    // How many times a giver's takeBack() found its folders still being
    // walked and waited for them; counted before it waits.
    int64_t giverWaits() const { return giverWaits_.load(std::memory_order_relaxed); }

    // Runs `change` under the lock, then wakes every thread waiting in take().
    template <typename Change>
    void notify(Change change) {
        {
            std::lock_guard lock(lock_);
            change();
        }
        offered_.notify_all();
    }

private:
    void updateWanted() {
        wanted_.store(static_cast<int>(idle_) - static_cast<int>(waiting_.size()), std::memory_order_relaxed);
    }

    std::mutex lock_;
    // Takers wait on offered_, givers for their folders on walked_, so that
    // folders given wake a taker rather than a giver.
    std::condition_variable_any offered_;
    std::condition_variable walked_;
    std::deque<GivenFolders> given_;  // all given, in place until the walk ends
    std::deque<GivenFolders*> waiting_;
    size_t idle_ = 0;
    std::atomic<int> wanted_{0};
    std::atomic<int64_t> taken_{0};
    std::atomic<int64_t> walkedAgain_{0};
    std::atomic<int64_t> giverWaits_{0};
};

}  // namespace spanwell
