/*
 * Drives collectChanges and Collector with a scripted history source, a hand-fired timer and a
 * continuation that records answers. A replay starts the source on the watched roots from a given
 * id and arms a timeout; batches are then delivered by hand. The collector answers once: Changed
 * with the paths seen and the source's current id, or MustRescan. MustRescan comes when a flag
 * says the history cannot be trusted, when the timeout fires first, or when the source fails to
 * start. A started replay stops the source once after answering.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/ChangeJournal.h"
#include "scan/ChangeWatcher.h"

using namespace spanwell;
using namespace spanwell::ChangeWatcher;
namespace F = spanwell::ChangeFlags;

namespace {

struct Event {
    std::string path;
    uint32_t flags = 0;
};
using Script = std::vector<std::vector<Event>>;  // batches

// Plays its batches when asked, as a history source would from its queue.
class ScriptedSource : public ChangeHistorySource {
public:
    explicit ScriptedSource(Script script, bool startsFine = true) : script_(std::move(script)), startsFine_(startsFine) {}

    // Fixed at 9000, the id every Changed answer in these tests carries.
    uint64_t currentEventId() override { return currentId; }
    // Paths and id are recorded before startsFine_ is checked, so tests can inspect them even when
    // start fails. A failed start keeps no deliver callback.
    bool start(const std::vector<std::string>& paths, uint64_t sinceId, Batch deliver) override {
        watched = paths;
        startedSince = sinceId;
        if (!startsFine_) return false;
        deliver_ = std::move(deliver);
        return true;
    }
    void stop() override {
        // Clearing the callback makes later deliverNext calls return false, which shows a stopped
        // replay gets nothing more.
        ++stops;
        deliver_ = nullptr;
    }
    // Delivers the next batch; false when there is none or the replay was stopped.
    bool deliverNext() {
        if (!deliver_ || next_ >= script_.size()) return false;
        std::vector<std::string> paths;
        std::vector<uint32_t> flags;
        // Splits the batch into parallel path and flag lists and passes their length as the event
        // count.
        for (const Event& e : script_[next_]) {
            paths.push_back(e.path);
            flags.push_back(e.flags);
        }
        ++next_;
        deliver_(flags.size(), paths, flags);
        return true;
    }
    void deliverAll() {
        while (deliverNext()) {
        }
    }

    uint64_t currentId = 9000;
    std::vector<std::string> watched;
    uint64_t startedSince = 0;
    int stops = 0;

private:
    Script script_;
    bool startsFine_;
    size_t next_ = 0;
    Batch deliver_;
};

// A timer fired by hand.
struct ManualTimer {
    std::vector<std::pair<std::chrono::milliseconds, std::function<void()>>> pending;
    // The returned timer captures this, so the ManualTimer must outlive any collector using it.
    // Each request is only recorded, never run on its own.
    ReplayTimer timer() {
        return [this](std::chrono::milliseconds delay, std::function<void()> fire) {
            pending.emplace_back(delay, std::move(fire));
        };
    }
    void fireAll() {
        // Moves the list out first, so a callback that arms a new timer adds to a fresh list
        // instead of the one being walked.
        auto due = std::move(pending);
        for (auto& [delay, fire] : due) fire();
    }
};

struct Replay {
    std::vector<Changes> answers;
    // Records every answer so tests can insist on exactly one.
    Continuation continuation() {
        return [this](Changes answer) { answers.push_back(std::move(answer)); };
    }
};

const std::vector<std::string> roots{"/home/ann", "/usr"};

}  // namespace

TEST(ChangeWatcher, CompleteHistoriesAnswerTheirPathsAndUntrustworthyOnesMustRescan) {
    struct Case {
        const char* name;
        Script script;
        std::optional<std::set<std::string>> changed;  // nothing: MustRescan
    };
    const Case cases[] = {
        {"one path, then done", {{{"/home/ann/Documents/", 0}, {"", F::historyDone}}}, {{"/home/ann/Documents/"}}},
        {"two batches, one path twice",
         {{{"/home/ann/a", 0}, {"/usr/lib", 0}}, {{"/home/ann/a", 0}, {"/home/ann/b/", F::historyDone}}},
         {{"/home/ann/a", "/usr/lib"}}},
        {"nothing changed", {{{"", F::historyDone}}}, {{}}},
        {"wrapped ids and a changed root count as changes",
         {{{"/usr/a", F::eventIdsWrapped}, {"/home/ann", F::rootChanged}, {"", F::historyDone}}},
         {{"/usr/a", "/home/ann"}}},
        {"kernel dropped", {{{"/home/ann/a", 0}, {"/usr", F::kernelDropped}}, {{"", F::historyDone}}}, std::nullopt},
        {"user dropped", {{{"/usr", F::userDropped}, {"", F::historyDone}}}, std::nullopt},
        {"must scan subfolders", {{{"/usr", F::mustScanSubDirs}, {"", F::historyDone}}}, std::nullopt},
        {"mount", {{{"/usr", F::mount}}, {{"", F::historyDone}}}, std::nullopt},
        {"unmount on the done event", {{{"/usr", F::unmount | F::historyDone}}}, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto source = std::make_shared<ScriptedSource>(c.script);
        ManualTimer timer;
        Replay replay;
        // Id 42 is passed through to start. Before any batch arrives, the only effect is a single
        // 12'000 ms timeout.
        collectChanges(replay.continuation(), roots, 42, source, timer.timer());
        EXPECT_EQ(source->watched, roots);
        EXPECT_EQ(source->startedSince, 42u);
        ASSERT_EQ(timer.pending.size(), 1u);
        EXPECT_EQ(timer.pending[0].first, std::chrono::milliseconds(12'000));
        EXPECT_TRUE(replay.answers.empty());

        // Duplicate paths collapse in the set. The path carried on the historyDone event is not
        // reported (two batches), yet flags on that same event still force a rescan (unmount).
        // eventIdsWrapped and rootChanged only add their paths.
        source->deliverAll();
        ASSERT_EQ(replay.answers.size(), 1u);
        if (c.changed) EXPECT_EQ(replay.answers[0], Changes(Changed{*c.changed, 9000}));
        else EXPECT_EQ(replay.answers[0], Changes(MustRescan{}));
        EXPECT_EQ(source->stops, 1);

        timer.fireAll();  // the timeout finds the replay answered
        EXPECT_EQ(replay.answers.size(), 1u);
        EXPECT_EQ(source->stops, 1);
    }
}

TEST(ChangeWatcher, EventsWithoutPathsAndShortBatchesAreSafe) {
    auto source = std::make_shared<ScriptedSource>(Script{});
    Replay replay;
    // Three events but only one path, and a count larger than the flags.
    auto collector = std::make_shared<Collector>(replay.continuation(), source);
    // Five events claimed, three flags, one path. Events past the path list add no path, yet the
    // historyDone flag at index 2 still completes the answer.
    collector->receive(5, {"/usr/a"}, {0, 0, F::historyDone});
    ASSERT_EQ(replay.answers.size(), 1u);
    EXPECT_EQ(replay.answers[0], Changes(Changed{{"/usr/a"}, 9000}));
}

TEST(ChangeWatcher, AHistoryThatCompletesLateHasAlreadyAnsweredMustRescan) {
    auto source = std::make_shared<ScriptedSource>(Script{{{"/usr/a", 0}}, {{"", F::historyDone}}});
    ManualTimer timer;
    Replay replay;
    collectChanges(replay.continuation(), roots, 7, source, timer.timer());
    // Only the first batch arrives, so the history is incomplete and nothing is answered yet.
    source->deliverNext();
    EXPECT_TRUE(replay.answers.empty());

    timer.fireAll();  // 12 seconds pass
    ASSERT_EQ(replay.answers.size(), 1u);
    EXPECT_EQ(replay.answers[0], Changes(MustRescan{}));
    EXPECT_EQ(source->stops, 1);

    EXPECT_FALSE(source->deliverNext());  // the stopped replay delivers nothing more
    EXPECT_EQ(replay.answers.size(), 1u);
}

TEST(ChangeWatcher, AReplayThatCannotStartAnswersAtOnceWithoutATimeout) {
    auto failing = std::make_shared<ScriptedSource>(Script{}, false);
    auto linux = systemChangeHistory();  // keeps no history: id 0, never starts
    EXPECT_EQ(linux->currentEventId(), 0u);
    // failing is converted to the base pointer by hand so both elements of the braced list share
    // one type.
    for (const std::shared_ptr<ChangeHistorySource>& source : {std::shared_ptr<ChangeHistorySource>(failing), linux}) {
        ManualTimer timer;
        Replay replay;
        collectChanges(replay.continuation(), roots, 7, source, timer.timer());
        ASSERT_EQ(replay.answers.size(), 1u);
        EXPECT_EQ(replay.answers[0], Changes(MustRescan{}));
        // No timeout is armed when start fails, and a source that never started is never stopped.
        EXPECT_TRUE(timer.pending.empty());
    }
    EXPECT_EQ(failing->stops, 0);
}
