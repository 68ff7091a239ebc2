#include <gtest/gtest.h>

#include <sys/statvfs.h>

#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>

#include "platform/FileSystemCapacity.h"
#include "support/TemporaryFolder.h"

using namespace spanwell;

TEST(FileSystemCapacity, MatchesStatvfsOfTheFolder) {
    spanwell::testing::TemporaryFolder folder;
    auto capacity = readFileSystemCapacity(folder.path());
    struct statvfs info {};
    ASSERT_EQ(statvfs(folder.path().c_str(), &info), 0);
    ASSERT_TRUE(capacity.has_value());
    EXPECT_EQ(capacity->total, static_cast<int64_t>(info.f_blocks * info.f_frsize));
    EXPECT_GT(capacity->total, 0);
    EXPECT_LE(capacity->available, capacity->total);
}

TEST(FileSystemCapacity, NothingForAPathThatIsNotThere) {
    spanwell::testing::TemporaryFolder folder;
    EXPECT_EQ(readFileSystemCapacity(folder / "missing"), std::nullopt);
    EXPECT_EQ(readFileSystemCapacity(""), std::nullopt);
}

namespace {

// A stand-in for statvfs that answers every path but `stuck`, which blocks
// until the gate opens, as a network share whose server is gone. It counts
// the questions per path.
struct BlockingQuery {
    struct State {
        std::mutex mutex;
        std::condition_variable opened;
        bool open = false;
        std::map<std::string, int> asked;
    };
    std::shared_ptr<State> state = std::make_shared<State>();
    std::string stuck;

    CapacityQuery query() const {
        return [state = state, stuck = stuck](const std::string& path) -> std::optional<FileSystemCapacity> {
            std::unique_lock lock(state->mutex);
            ++state->asked[path];
            if (path == stuck) state->opened.wait(lock, [&] { return state->open; });
            return FileSystemCapacity{1000, path == stuck ? 7 : 500};
        };
    }
    int asked(const std::string& path) const {
        std::lock_guard lock(state->mutex);
        return state->asked[path];
    }
    void open() const {
        std::lock_guard lock(state->mutex);
        state->open = true;
        state->opened.notify_all();
    }
};

// Long enough for nothing: the stuck path never answers while the gate is shut.
constexpr std::chrono::milliseconds brief{20};

}  // namespace

TEST(FileSystemCapacity, AStuckFileSystemIsNotAskedAgainWhileItsQuestionIsPending) {
    BlockingQuery blocking;
    blocking.stuck = "/mnt/share";
    CapacityQuestions questions(blocking.query());

    for (int reading = 0; reading < 3; ++reading) {
        EXPECT_EQ(questions.ask("/mnt/share", brief), std::nullopt);
        EXPECT_EQ(questions.ask("/home", std::chrono::minutes(1)), (FileSystemCapacity{1000, 500}));
    }
    EXPECT_EQ(blocking.asked("/mnt/share"), 1);
    EXPECT_EQ(blocking.asked("/home"), 3);

    // The answer, when it comes, serves whoever asks; after it the next
    // reading asks again.
    blocking.open();
    EXPECT_EQ(questions.ask("/mnt/share", std::chrono::minutes(1)), (FileSystemCapacity{1000, 7}));
    const int before = blocking.asked("/mnt/share");
    EXPECT_EQ(questions.ask("/mnt/share", std::chrono::minutes(1)), (FileSystemCapacity{1000, 7}));
    EXPECT_EQ(blocking.asked("/mnt/share"), before + 1);
}
