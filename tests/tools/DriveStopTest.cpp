// A removing command of the driver that hears SIGTERM, SIGINT or SIGHUP ends
// the way a stopped cleanup ends: before its next item, with what it removed
// applied, and says so; it is not killed in the middle of an item.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include "scan/SnapshotStore.h"
#include "support/FileFixtures.h"
#include "tools/DriveFixture.h"

extern char** environ;

using namespace spanwell;
using spanwell::testing::existsNoFollow;
using spanwell::testing::readTestFile;
using spanwell::testing::writeFixtureFile;
using Json = nlohmann::ordered_json;

namespace {

class DriveStop : public spanwell::testing::DriveFixture {
protected:
    // Starts the driver with `words` in the fixture's environment, its
    // standard output and error going to files of the fixture.
    pid_t start(const std::vector<std::string>& words) {
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 1, output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        posix_spawn_file_actions_addopen(&actions, 2, errors.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        std::vector<char*> argv{const_cast<char*>(SPANWELL_DRIVE_PATH)};
        for (const std::string& word : words) argv.push_back(const_cast<char*>(word.c_str()));
        argv.push_back(nullptr);
        pid_t pid = -1;
        const int failed = posix_spawn(&pid, SPANWELL_DRIVE_PATH, &actions, nullptr, argv.data(), environ);
        posix_spawn_file_actions_destroy(&actions);
        return failed ? -1 : pid;
    }

    // Waits until `path` is gone, or the driver `pid` has ended (false).
    static bool waitUntilGone(pid_t pid, const std::string& path) {
        while (existsNoFollow(path)) {
            siginfo_t info{};
            if (waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOHANG | WNOWAIT) == 0 && info.si_pid == pid)
                return false;
            std::this_thread::yield();
        }
        return true;
    }

    // Freezes the driver `pid` once `first` is gone, checks that `last` is
    // still there (the run is part-way), then sends `signal` and lets it go on.
    static bool signalPartWay(pid_t pid, const std::string& first, const std::string& last, int signal) {
        if (!waitUntilGone(pid, first)) return false;
        ::kill(pid, SIGSTOP);
        siginfo_t info{};
        if (waitid(P_PID, static_cast<id_t>(pid), &info, WSTOPPED | WNOWAIT) != 0) return false;
        const bool partWay = existsNoFollow(last);
        ::kill(pid, signal);
        ::kill(pid, SIGCONT);
        return partWay;
    }

    // The driver's exit status; -1 when it did not exit.
    static int exitStatus(pid_t pid) {
        int status = 0;
        while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

    std::string output = folder / "output";
    std::string errors = folder / "errors";
};

// Folders of many files, removed directly or moved to the Trash, one by one.
TEST_F(DriveStop, ASignalStopsARemovalBetweenItemsAndSaysWhatWent) {
    constexpr int items = 100, filesEach = 10;
    const struct {
        const char* command;
        int signal;
    } cases[] = {{"delete", SIGTERM}, {"trash", SIGINT}, {"delete", SIGHUP}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.command) + " " + strsignal(c.signal));
        std::vector<std::string> words{c.command, "--json"};
        for (int i = 0; i < items; ++i) {
            const std::string item = home + "/Downloads/" + c.command + std::to_string(c.signal) + "-" + std::to_string(i);
            for (int f = 0; f < filesEach; ++f) writeFixtureFile(item + "/sub/file" + std::to_string(f), "x");
            words.push_back(item);
        }
        const pid_t pid = start(words);
        ASSERT_GT(pid, 0);
        EXPECT_TRUE(signalPartWay(pid, words[2], words.back(), c.signal)) << "the run was not caught part-way";
        EXPECT_EQ(exitStatus(pid), 128 + c.signal);

        const Json outcome = Json::parse(readTestFile(output).value_or(""), nullptr, false);
        ASSERT_TRUE(outcome.is_object()) << readTestFile(output).value_or("");
        EXPECT_TRUE(outcome["cancelled"].get<bool>()) << outcome;
        EXPECT_EQ(outcome["failures"], Json::array());
        // Each item is whole or gone, and the gone ones are the first ones, those the outcome counts.
        int gone = 0;
        for (size_t i = 2; i < words.size(); ++i) {
            const bool isGone = !existsNoFollow(words[i]);
            if (isGone) EXPECT_EQ(gone++, static_cast<int>(i) - 2) << words[i];
            else
                for (int f = 0; f < filesEach; ++f)
                    EXPECT_TRUE(existsNoFollow(words[i] + "/sub/file" + std::to_string(f))) << words[i];
        }
        EXPECT_GT(gone, 0);
        EXPECT_LT(gone, items);
        EXPECT_EQ(outcome["itemsRemoved"], gone);
        const std::string said = std::string("spanwell-drive: stopped by SIG") + sigabbrev_np(c.signal) +
                                 " before the next item; " + std::to_string(gone) + " removed (";
        EXPECT_NE(readTestFile(errors).value_or("").find(said), std::string::npos) << readTestFile(errors).value_or("");
    }
}

// The store's cleanup, stopped by a signal, ends as the application's quit
// ends it: what was removed is taken out of the saved scan, which is saved.
TEST_F(DriveStop, ASignalStopsTheStoresCleanupAndTheSavedScanFollows) {
    // Leftovers outside the home folder are not removed: the settings and
    // support files live in the home's own ~/.config here.
    spanwell::testing::ScopedEnvironmentVariable homeConfig("XDG_CONFIG_HOME", std::nullopt);
    const std::string config = home + "/.config/";
    constexpr int apps = 30, filesEach = 20;
    std::vector<std::string> words{"store", "scan", "stage", "apps", "--select"};
    for (int i = 0; i < apps; ++i) {
        const std::string name = "tool" + std::to_string(i);
        const std::string app = home + "/Applications/" + name + ".AppImage";
        writeFixtureFile(app, std::string(65536 + i * 4096, 'x'));  // apps of different sizes go in a known order
        ASSERT_EQ(::chmod(app.c_str(), 0755), 0);
        for (int f = 0; f < filesEach; ++f)
            writeFixtureFile(config + name + "/sub/file" + std::to_string(f), "x");
        words.push_back(app);
    }
    for (const std::string& word : {"clean", "--delete", "--json"}) words.push_back(word);
    // The largest first: each application, then its leftover folder.
    const std::string first = config + "tool" + std::to_string(apps - 1);
    const std::string last = home + "/Applications/tool0.AppImage";

    const pid_t pid = start(words);
    ASSERT_GT(pid, 0);
    EXPECT_TRUE(signalPartWay(pid, first, last, SIGTERM)) << "the run was not caught part-way";
    EXPECT_EQ(exitStatus(pid), 128 + SIGTERM);

    const Json out = Json::parse(readTestFile(output).value_or(""), nullptr, false);
    ASSERT_TRUE(out.is_object()) << readTestFile(output).value_or("");
    const Json& outcome = out["state"]["cleanup"]["lastOutcome"];
    EXPECT_TRUE(outcome["cancelled"].get<bool>()) << outcome;
    std::vector<std::string> events;
    for (const Json& event : out["events"]) events.push_back(event["name"]);
    EXPECT_NE(std::find(events.begin(), events.end(), "cleanup_stopped"), events.end()) << out["events"];

    // Each application and leftover folder is whole or gone; the saved scan
    // lists exactly the applications still there.
    const std::optional<ScanResult> saved = SnapshotStore::loadFrom(folder / "data/Ostrel/snapshot.plist");
    ASSERT_TRUE(saved.has_value());
    std::set<std::string> listed;
    for (const InstalledApp& app : saved->apps) listed.insert(app.url.path);
    int gone = 0;
    for (int i = 0; i < apps; ++i) {
        const std::string name = "tool" + std::to_string(i);
        const std::string app = home + "/Applications/" + name + ".AppImage";
        const std::string leftovers = config + name;
        const bool appGone = !existsNoFollow(app);
        gone += appGone;
        EXPECT_EQ(listed.contains(app), !appGone) << app;
        if (existsNoFollow(leftovers))
            for (int f = 0; f < filesEach; ++f)
                EXPECT_TRUE(existsNoFollow(leftovers + "/sub/file" + std::to_string(f))) << leftovers;
    }
    EXPECT_GT(gone, 0);
    EXPECT_LT(gone, apps);
    const std::string said = "spanwell-drive: stopped by SIGTERM before the next item; " +
                             std::to_string(outcome["itemsRemoved"].get<int64_t>()) + " removed (";
    EXPECT_NE(readTestFile(errors).value_or("").find(said), std::string::npos) << readTestFile(errors).value_or("");
}

// A refused removal reads the settings but writes nothing: it makes no folder.
TEST_F(DriveStop, ARefusedDeleteMakesNoFolder) {
    const pid_t pid = start({"delete", home});
    ASSERT_GT(pid, 0);
    EXPECT_EQ(exitStatus(pid), 1);
    EXPECT_TRUE(existsNoFollow(home));
    EXPECT_NE(readTestFile(output).value_or("").find("failure\t~"), std::string::npos) << readTestFile(output).value_or("");
    EXPECT_FALSE(existsNoFollow(folder / "config"));
    EXPECT_FALSE(existsNoFollow(folder / "data"));
}

}  // namespace
