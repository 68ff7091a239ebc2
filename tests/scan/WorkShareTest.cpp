// The queue through which the threads of a shared walk hand each other
// folders: given only to a thread that waits, taken back when nobody took
// them, waited for when somebody did, and a waiting thread let go when its
// part of the walk ends or the walk stops. Each test orders its threads by
// what the queue itself says (wanted()), not by time.
#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <latch>
#include <stop_token>
#include <string>
#include <thread>
#include <vector>

#include "platform/FileDescriptor.h"
#include "scan/HardLinks.h"
#include "scan/WorkShare.h"

using namespace spanwell;

namespace {

// Waits until a thread waits in take(): the queue says so before it sleeps.
void untilWanted(const WorkShare& share) {
    while (!share.wanted()) std::this_thread::yield();
}

// A descriptor for the folders' parent: one end of a pipe, the other closed.
UniqueFd someDescriptor() {
    int ends[2];
    if (::pipe(ends) != 0) return UniqueFd();
    ::close(ends[1]);
    return UniqueFd(ends[0]);
}

GivenFolders* prepareTwo(WorkShare& share, const HardLinks& giver) {
    GivenFolders* folders = share.prepare(someDescriptor(), "/top/a", {1, 2}, &giver);
    if (folders) folders->names = {"x", "y"};
    return folders;
}

}  // namespace

TEST(WorkShare, GivesNothingWhileNoThreadWaits) {
    WorkShare share;
    HardLinks giver;
    EXPECT_FALSE(share.wanted());
    EXPECT_EQ(share.prepare(someDescriptor(), "/top", {}, &giver), nullptr);
}

TEST(WorkShare, AThreadThatWaitsTakesWhatIsGivenAndItsGiverWaitsForItsTrees) {
    WorkShare share;
    HardLinks giver;
    GivenFolders* taken = nullptr;
    GivenFolders::State stateTaken = GivenFolders::State::waiting;
    std::latch took(1);
    std::atomic<bool> giverBack{false};
    std::jthread taker([&] {
        taken = share.take(std::stop_token(), [] { return false; });
        if (taken) stateTaken = taken->state;
        took.count_down();
        if (!taken) return;
        taken->nodes.resize(taken->names.size());  // the trees it walked
        // Finished only once the giver waits for them: the path where it must
        // (or once it went back without waiting, which the test then fails).
        while (share.giverWaits() == 0 && !giverBack) std::this_thread::yield();
        share.finish(*taken);
    });
    untilWanted(share);
    GivenFolders* given = prepareTwo(share, giver);
    ASSERT_NE(given, nullptr);
    EXPECT_EQ(given->parentPath, "/top/a");
    EXPECT_EQ(given->ancestors, (std::vector<uint64_t>{1, 2}));
    EXPECT_TRUE(given->parent);
    share.give(*given);
    took.wait();

    // Taken: the giver does not get them back, and waits until they are walked.
    EXPECT_FALSE(share.takeBack(*given));
    giverBack = true;
    EXPECT_EQ(share.giverWaits(), 1);
    EXPECT_EQ(given->state, GivenFolders::State::done);
    EXPECT_EQ(given->nodes.size(), 2u);
    taker.join();
    EXPECT_EQ(taken, given);
    EXPECT_EQ(stateTaken, GivenFolders::State::taken);
    EXPECT_FALSE(share.wanted());

    // What the giver counts of it: folders taken, or walked again.
    share.noteTaken(2);
    share.noteWalkedAgain(1);
    EXPECT_EQ(share.taken(), 2);
    EXPECT_EQ(share.walkedAgain(), 1);
}

TEST(WorkShare, FoldersNobodyTookAreTakenBackByTheirGiver) {
    WorkShare share;
    HardLinks giver;
    GivenFolders* taken = nullptr;
    bool returned = false;
    std::stop_source stop;
    std::jthread taker([&] {
        taken = share.take(stop.get_token(), [] { return false; });
        returned = true;
    });
    untilWanted(share);
    GivenFolders* folders = prepareTwo(share, giver);
    ASSERT_NE(folders, nullptr);
    // The walk stops: the waiting thread leaves with nothing.
    stop.request_stop();
    taker.join();
    EXPECT_TRUE(returned);
    EXPECT_EQ(taken, nullptr);

    share.give(*folders);
    EXPECT_FALSE(share.wanted());  // nobody waits for them
    EXPECT_TRUE(share.takeBack(*folders));
    EXPECT_EQ(share.giverWaits(), 0);
    EXPECT_EQ(folders->state, GivenFolders::State::takenBack);
    EXPECT_FALSE(folders->parent);  // the giver walks them below its own descriptor
}

TEST(WorkShare, AThreadWaitingForFoldersLeavesWhenItsPartEnds) {
    WorkShare share;
    bool partDone = false;  // under the share's lock
    GivenFolders* taken = nullptr;
    bool returned = false;
    std::jthread taker([&] {
        taken = share.take(std::stop_token(), [&] { return partDone; });
        returned = true;
    });
    untilWanted(share);
    share.notify([&] { partDone = true; });
    taker.join();
    EXPECT_TRUE(returned);
    EXPECT_EQ(taken, nullptr);
    EXPECT_FALSE(share.wanted());
}
