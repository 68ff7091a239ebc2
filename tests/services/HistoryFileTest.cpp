/*
 * Checks how the sample history is stored. Each test seeds the file through store, raw bytes or a
 * special file, then calls recordHistorySample with the fixed clock now. It compares the returned
 * list with what readHistory then finds on disk. Samples are compared by their age in seconds
 * before now, so expected lists read as ages from oldest to newest. The fixture's temporary folder
 * gives each test its own file path, and the last test uses the default location taken from
 * XDG_DATA_HOME.
 */
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <limits>
#include <string>
#include <vector>

#include "services/HistoryFile.h"
#include "support/TemporaryFolder.h"
#include "support/TableRowName.h"

using namespace spanwell;
using spanwell::testing::readTestFile;
using spanwell::testing::ScopedEnvironmentVariable;
using spanwell::testing::TemporaryFolder;
using spanwell::testing::writeTestFile;
namespace fs = std::filesystem;

namespace {

// A fixed clock: every sample date and every age below is reckoned from it, so results do not
// depend on when the tests run.
constexpr Date now{800'000'000};

// Dates a sample secondsBeforeNow before the clock; a negative value puts it in the future, and
// score tells apart samples that share a date.
HistorySample at(double secondsBeforeNow, int score = 80) {
    return HistorySample{now.adding(-secondsBeforeNow), 100'000'000'000, 40, 0, score, std::nullopt, std::nullopt};
}

// Turns samples back into ages, keeping their order; at(7'200) reads back as 7200.
std::vector<double> ages(const std::vector<HistorySample>& samples) {
    std::vector<double> out;
    for (const HistorySample& s : samples) out.push_back(now.since(s.date));
    return out;
}

class HistoryFileTest : public ::testing::Test {
protected:
    // Writes `samples` as the file's content.
    void store(const std::vector<HistorySample>& samples) { writeTestFile(path, nlohmann::ordered_json(samples).dump()); }
    // Reads the file again on its own, so a test can check that what was written matches the list
    // the call returned.
    std::vector<double> storedAges() const { return ages(readHistory(path)); }

    TemporaryFolder temp;
    std::string path = temp / "history.json";
};

}  // namespace

TEST_F(HistoryFileTest, MissingFileStartsTheHistory) {
    // A fractional date, no processor load and a reclaimable size, so the written text shows how
    // each kind of field is stored.
    HistorySample sample{Date{799'999'000.5}, 5'000'000'000, 37.5, 1024, 91, std::nullopt, 7'000};
    auto kept = recordHistorySample(path, sample, now);
    ASSERT_EQ(kept.size(), 1u);
    // Compact, keys in field order, the absent processor load left out.
    EXPECT_EQ(readTestFile(path), R"([{"date":799999000.5,"freeBytes":5000000000,"memoryPressure":37.5,)"
                                  R"("swapBytes":1024,"healthScore":91,"reclaimableBytes":7000}])");
    auto back = readHistory(path);
    ASSERT_EQ(back.size(), 1u);
    // Read back, the absent load stays absent instead of becoming zero.
    EXPECT_FALSE(back[0].cpuUsage.has_value());
    EXPECT_EQ(back[0].reclaimableBytes, 7'000);
}

TEST_F(HistoryFileTest, ReplacementWindow) {
    struct Case {
        double gap;  // seconds after the stored sample
        size_t expected;
    };
    // A new sample dated less than an hour after the latest stored one replaces it: gaps of 3540
    // and 3599.5 seconds leave one sample, and exactly 3600 keeps both. The -7200 case dates the
    // new sample two hours before the stored one, and it replaces the latest too.
    for (const Case& c : std::vector<Case>{{59 * 60, 1}, {3'599.5, 1}, {3'600, 2}, {-7'200, 1}}) {
        // Reset each round, so every case starts from the same single sample, 10'000 seconds old.
        store({at(10'000)});
        // The new sample's age is 10'000 minus the gap: a gap of 3'600 gives 6'400, and a gap of
        // -7'200 gives 17'200.
        auto kept = recordHistorySample(path, at(10'000 - c.gap), now);
        EXPECT_EQ(kept.size(), c.expected) << "gap " << c.gap;
        // The new sample is the one that stays.
        EXPECT_EQ(ages(kept).back(), 10'000 - c.gap) << "gap " << c.gap;
        EXPECT_EQ(storedAges(), ages(kept)) << "gap " << c.gap;
    }
}

TEST_F(HistoryFileTest, RetentionCountsFromNow) {
    const double day = 86'400;
    store({at(100 * day), at(historyRetention), at(historyRetention - 1), at(5 * day)});
    auto kept = recordHistorySample(path, at(0), now);
    // The sample exactly historyRetention old survives, so only ages beyond the retention are
    // dropped; the 100-day one goes.
    EXPECT_EQ(ages(kept), (std::vector<double>{historyRetention, historyRetention - 1, 5 * day, 0}));
    EXPECT_EQ(storedAges(), ages(kept));

    // The cutoff counts from now, not from the new sample: one older than the
    // retention replaces the latest (it is older) and is dropped itself.
    kept = recordHistorySample(path, at(200 * day), now);
    EXPECT_EQ(ages(kept), (std::vector<double>{historyRetention, historyRetention - 1, 5 * day}));
    EXPECT_EQ(storedAges(), ages(kept));
}

TEST_F(HistoryFileTest, UnorderedDuplicateAndFutureDatesStayAscending) {
    // Stored out of order, with a twice-recorded date and two dates ahead of the clock.
    store({at(-20'000, 1), at(50'000, 2), at(-10'000, 3), at(50'000, 4), at(90'000, 5)});
    // Reading alone already returns the samples oldest first, whatever order the file holds; the
    // two 50'000 ones keep their stored order, score 2 before 4.
    EXPECT_EQ(storedAges(), (std::vector<double>{90'000, 50'000, 50'000, -10'000, -20'000}));
    auto kept = recordHistorySample(path, at(0, 6), now);
    // The newest (future) sample gives way to the new one, which sorts before the other future one.
    std::vector<int> scores;
    for (const HistorySample& s : kept) scores.push_back(s.healthScore);
    // The latest stored sample is the one 20'000 seconds ahead (score 1). The new one is dated
    // before it, so it takes its place, then sorts between score 4 at 50'000 seconds old and score
    // 3 at 10'000 seconds ahead.
    EXPECT_EQ(scores, (std::vector<int>{5, 2, 4, 6, 3}));
    EXPECT_EQ(storedAges(), ages(kept));
}

TEST_F(HistoryFileTest, DamagedFilesAreKeptAsideThenReplaced) {
    // Each entry fails in its own way: unparsable text, an empty file, JSON that is not a list, a
    // wrong type, an absent key, a non-finite or fractional number, a nested list, 200'000
    // unclosed brackets, and text after a valid list.
    const std::vector<std::string> damaged = {
        "not json",
        "",
        R"({"date":1})",                                                                   // not a list
        R"([{"date":"yesterday","freeBytes":1,"memoryPressure":1,"swapBytes":1,"healthScore":1}])",  // wrong type
        R"([{"date":1,"freeBytes":1,"memoryPressure":1,"swapBytes":1}])",                  // a key missing
        R"([{"date":1e999,"freeBytes":1,"memoryPressure":1,"swapBytes":1,"healthScore":1}])",  // not finite
        R"([{"date":1,"freeBytes":1.5,"memoryPressure":1,"swapBytes":1,"healthScore":1}])",   // not an integer
        R"([[{"date":1}]])",
        std::string(200'000, '['),
        R"([{"date":1,"freeBytes":1,"memoryPressure":1,"swapBytes":1,"healthScore":1}] trailing)",
    };
    for (size_t i = 0; i < damaged.size(); ++i) {
        writeTestFile(path, damaged[i]);
        auto kept = recordHistorySample(path, at(0), now);
        EXPECT_EQ(ages(kept), std::vector<double>{0}) << i;
        EXPECT_EQ(storedAges(), std::vector<double>{0}) << i;
        // Each damaged file is still there, under its own name.
        const std::string aside = i == 0 ? path + ".corrupt" : path + "." + std::to_string(i + 1) + ".corrupt";
        EXPECT_EQ(readTestFile(aside), damaged[i]) << i;
    }
    // After all ten rounds, the first aside file still holds its own content.
    EXPECT_EQ(readTestFile(path + ".corrupt"), damaged[0]);
}

TEST_F(HistoryFileTest, OversizedGarbageIsKeptAsideWithoutBeingRead) {
    {
        // ftruncate makes a 50'000'000-byte file of zero bytes without writing anything; it must
        // reach the aside name whole, its size unchanged.
        int fd = ::open(path.c_str(), O_CREAT | O_WRONLY, 0600);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(::ftruncate(fd, 50'000'000), 0);
        ::close(fd);
    }
    EXPECT_EQ(ages(recordHistorySample(path, at(0), now)), std::vector<double>{0});
    EXPECT_EQ(fs::file_size(path + ".corrupt"), 50'000'000u);
    EXPECT_EQ(storedAges(), std::vector<double>{0});
}

TEST_F(HistoryFileTest, UnreadableFilesAreLeftAlone) {
    // The real history is moved here, so the symlink case can check that writing through the link
    // never touches it.
    const std::string target = temp / "elsewhere.json";
    store({at(7'200)});
    fs::rename(path, target);
    const std::string targetContent = *readTestFile(target);

    struct Case {
        const char* what;
        void (*make)(const std::string& path, const std::string& target);
    };
    const std::vector<Case> cases = {
        {"folder", [](const std::string& p, const std::string&) { ASSERT_EQ(::mkdir(p.c_str(), 0700), 0); }},
        {"fifo", [](const std::string& p, const std::string&) { ASSERT_EQ(::mkfifo(p.c_str(), 0600), 0); }},
        {"symlink", [](const std::string& p, const std::string& t) { ASSERT_EQ(::symlink(t.c_str(), p.c_str()), 0); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::spanwell::testing::tableRowName(c, cases));
        // Puts a folder, a FIFO or a symlink where the history file would be.
        c.make(path, target);
        // The caller still gets the list it would have had from an empty file.
        EXPECT_EQ(ages(recordHistorySample(path, at(0), now)), std::vector<double>{0}) << c.what;
        struct stat info {};
        ASSERT_EQ(::lstat(path.c_str(), &info), 0) << c.what;
        // lstat does not follow the link, so this checks that the entry itself was not replaced by
        // a regular file.
        EXPECT_FALSE(S_ISREG(info.st_mode)) << c.what;
        EXPECT_FALSE(fs::exists(path + ".corrupt")) << c.what;
        // Nothing readable is found there either.
        EXPECT_TRUE(readHistory(path).empty()) << c.what;
        // Each kind is removed before the next case makes its own.
        fs::remove(path);
    }
    EXPECT_EQ(readTestFile(target), targetContent);
}

TEST_F(HistoryFileTest, SamplesThatCannotBeStoredChangeNothing) {
    store({at(7'200)});
    const std::string before = *readTestFile(path);
    // NaN and both infinities, placed in a required field, in the optional load and in the date.
    const double nan = std::numeric_limits<double>::quiet_NaN(), inf = std::numeric_limits<double>::infinity();
    std::vector<HistorySample> bad(4, at(0));
    bad[0].memoryPressure = nan;
    bad[1].cpuUsage = inf;
    bad[2].date = Date{-inf};
    bad[3].memoryPressure = -inf;
    for (size_t i = 0; i < bad.size(); ++i) {
        // Each bad sample is refused: the call returns the stored list, 7200 seconds old, and the
        // file's bytes stay as they were.
        EXPECT_EQ(ages(recordHistorySample(path, bad[i], now)), std::vector<double>{7'200}) << i;
        EXPECT_EQ(readTestFile(path), before) << i;
    }
}

TEST_F(HistoryFileTest, WriteErrorStillReturnsTheList) {
    const std::string unwritable = temp / "missing-folder/history.json";
    // The parent folder is absent and this call does not make it, yet the caller still gets the
    // list with the new sample.
    EXPECT_EQ(ages(recordHistorySample(unwritable, at(0), now)), std::vector<double>{0});
    EXPECT_FALSE(fs::exists(unwritable));
}

TEST(HistoryFileLocation, LivesInTheDataFolder) {
    TemporaryFolder temp;
    ScopedEnvironmentVariable data{"XDG_DATA_HOME", temp / "data"};
    // The path comes from XDG_DATA_HOME joined with the application's folder and the file name.
    EXPECT_EQ(historyFileURL().path, temp / "data/Ostrel/history.json");
    // Asking where it is makes no folder; the first sample makes it.
    EXPECT_FALSE(fs::exists(temp / "data/Ostrel"));

    // The overload without a path writes to this default location and makes its folder.
    recordHistorySample(at(0), now);
    EXPECT_TRUE(fs::is_directory(temp / "data/Ostrel"));
    EXPECT_EQ(ages(readHistory()), std::vector<double>{0});
}
