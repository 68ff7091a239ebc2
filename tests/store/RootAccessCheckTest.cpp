// Whether the scan roots can be read: asked of a worker, answered on the main executor.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "store/StoreFixture.h"

namespace spanwell::testing {
namespace {

class RootAccessCheckTest : public StoreFixture {
protected:
    std::shared_ptr<OstrelStore> storeAnswering(bool readable) {
        StorePorts scripted = ports();
        scripted.rootsReadable = [this, readable](const std::vector<std::string>& roots) {
            asked.push_back(roots);
            return readable;
        };
        return OstrelStore::create(main, workers, std::move(scripted));
    }

    std::vector<std::vector<std::string>> asked;
};

TEST_F(RootAccessCheckTest, TheAnswerComesFromAWorkerToTheMainExecutor) {
    for (const bool readable : {true, false}) {
        SCOPED_TRACE(readable ? "readable" : "not readable");
        asked.clear();
        auto store = storeAnswering(readable);
        store->checkRootsReadable({"/a", "/b"});
        // Nothing is read on the caller's turn.
        EXPECT_TRUE(asked.empty());
        EXPECT_EQ(store->rootsReadable.get(), std::nullopt);
        main.runPending();  // the task starts and hands the read to a worker
        EXPECT_TRUE(asked.empty());
        workers.runAll();
        EXPECT_EQ(asked, (std::vector<std::vector<std::string>>{{"/a", "/b"}}));
        // The answer waits for the main executor.
        EXPECT_EQ(store->rootsReadable.get(), std::nullopt);
        main.runPending();
        EXPECT_EQ(store->rootsReadable.get(), std::optional<bool>(readable));
    }
}

TEST_F(RootAccessCheckTest, AnotherCheckForgetsTheEarlierAnswerUntilItsOwnArrives) {
    auto store = storeAnswering(true);
    store->checkRootsReadable({"/a"});
    settle();
    ASSERT_EQ(store->rootsReadable.get(), std::optional<bool>(true));
    store->checkRootsReadable({"/b"});
    EXPECT_EQ(store->rootsReadable.get(), std::nullopt);
    settle();
    EXPECT_EQ(store->rootsReadable.get(), std::optional<bool>(true));
}

TEST_F(RootAccessCheckTest, WithoutThePortNothingIsAnswered) {
    auto store = makeStore();
    store->checkRootsReadable({"/a"});
    settle();
    EXPECT_EQ(store->rootsReadable.get(), std::nullopt);
}

}  // namespace
}  // namespace spanwell::testing
