// Emptying a cache place: what the user excluded stays, and a cache place
// that is or holds the user's own data, settings or a Trash is refused.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/mount.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <unordered_set>
#include <vector>

#include "services/Cleaner.h"
#include "support/ChildProcesses.h"
#include "support/CleanupFixtures.h"
#include "support/FileFixtures.h"

using namespace spanwell;
namespace fx = spanwell::testing;
using spanwell::testing::HomeSandbox;
using spanwell::testing::makeFolder;
using spanwell::testing::ScopedEnvironmentVariable;
using spanwell::testing::treeFingerprint;
using spanwell::testing::writeTestFile;
namespace fs = std::filesystem;

namespace {

bool exists(const std::string& path) { return spanwell::testing::existsNoFollow(path); }

void put(const std::string& path, const std::string& content) {
    makeFolder(fs::path(path).parent_path());
    writeTestFile(path, content);
}

CleanupOutcome emptyFolders(const Cleaner& cleaner, std::vector<FileURL> folders) {
    CleanupToken token;
    return cleaner.run({PlanAction::deleteContents(std::move(folders))}, token, false, {});
}

class CleanerCachePlaces : public ::testing::Test {
protected:
    // The user's own things that no cache cleanup may touch.
    void makeUsersData() {
        put(home + "/.local/share/keyrings/login.keyring", "secret");
        put(home + "/.local/share/Ostrel/history.json", "[]");
        put(home + "/.config/autostart/app.desktop", "[Desktop Entry]");
        put(home + "/Documents/letter.txt", "dear");
        put(home + "/trashed.txt", "thrown away");
        CleanupToken token;
        EXPECT_EQ(Cleaner(Layout::current()).run({PlanAction::trash({FileURL(home + "/trashed.txt")})}, token, true, {})
                      .itemsRemoved,
                  1);
    }

    HomeSandbox sandbox;
    const std::string home = sandbox.home();
    const std::string cache = sandbox.cache();
};

// An entry that is an excluded folder, lies in one or holds one stays whole
// (it is not emptied around the excluded folder); the folder being emptied
// may itself lie in an excluded folder, and an exclusion may be spelt
// through a link. Everything else goes.
TEST_F(CleanerCachePlaces, EntriesThatAreLieInOrHoldAnExcludedFolderStay) {
    put(cache + "/keep/a.bin", "a");
    put(cache + "/holder/deep/kept/b.bin", "b");
    put(cache + "/holder/other.bin", "other");
    put(cache + "/spelt/c.bin", "c");
    put(cache + "/thumbnails/t.png", "t");
    put(cache + "/gone/d.bin", "d");
    put(cache + "/gone.bin", "gone");
    put(home + "/.npm/_cacache/index", "index");
    fs::create_directory_symlink(sandbox.root(), sandbox / "alias");
    const std::unordered_set<std::string> excluded{
        cache + "/keep",
        cache + "/holder/deep/kept",
        sandbox / "alias/home/.cache/spelt",
        cache + "/thumbnails/",
        home + "/.npm",  // holds a whole catalogue folder
        home + "/Documents",
        "gone",  // not a path: it names nothing
    };
    const std::string kept = treeFingerprint(cache + "/keep") + treeFingerprint(cache + "/holder") +
                             treeFingerprint(cache + "/spelt") + treeFingerprint(cache + "/thumbnails") +
                             treeFingerprint(home + "/.npm");

    const CleanupOutcome outcome =
        emptyFolders(Cleaner(Layout::current(), excluded),
                     {FileURL(cache), FileURL(cache + "/thumbnails"), FileURL(home + "/.npm/_cacache")});
    EXPECT_TRUE(outcome.failures.empty()) << outcome.failures.front();
    EXPECT_EQ(outcome.itemsRemoved, 2);
    EXPECT_FALSE(exists(cache + "/gone"));
    EXPECT_FALSE(exists(cache + "/gone.bin"));
    EXPECT_EQ(treeFingerprint(cache + "/keep") + treeFingerprint(cache + "/holder") + treeFingerprint(cache + "/spelt") +
                  treeFingerprint(cache + "/thumbnails") + treeFingerprint(home + "/.npm"),
              kept);
}

// XDG_CACHE_HOME (or XDG_DATA_HOME) set so that the cache place is, or
// holds, the data home, the config home or the Trash: the emptying is a
// failure that names the cache place, and nothing of the user's goes.
TEST_F(CleanerCachePlaces, ACachePlaceThatIsOrHoldsTheUsersDataOrSettingsIsRefused) {
    struct Case {
        const char* what;
        std::string dataHome;
        std::string cacheHome;
        std::string failure;
    };
    const std::string data = home + "/.local/share";
    const Case cases[] = {
        {"the cache holds the data home and the Trash", data, home + "/.local", "~/.local"},
        {"the cache is the data home", data, data, "~/.local/share"},
        {"the cache is the config home", data, home + "/.config", "~/.config"},
        {"the data home lies in the cache", cache + "/data", cache, "~/.cache"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ScopedEnvironmentVariable dataHome("XDG_DATA_HOME", c.dataHome);
        ScopedEnvironmentVariable cacheHome("XDG_CACHE_HOME", c.cacheHome);
        makeFolder(c.dataHome);
        makeUsersData();
        put(c.dataHome + "/keyrings/login.keyring", "secret");
        const std::string before = treeFingerprint(sandbox.root());

        const CleanupOutcome outcome = emptyFolders(Cleaner(Layout::current()), {FileURL(c.cacheHome)});
        EXPECT_EQ(outcome.failures, std::vector<std::string>{c.failure});
        EXPECT_EQ(outcome.itemsRemoved, 0);
        EXPECT_EQ(treeFingerprint(sandbox.root()), before);
    }

    // The ordinary cache folder is emptied as ever.
    put(cache + "/app/blob", "blob");
    const CleanupOutcome outcome = emptyFolders(Cleaner(Layout::current()), {FileURL(cache)});
    EXPECT_TRUE(outcome.failures.empty());
    EXPECT_FALSE(exists(cache + "/app"));
}

// The same when the cache place reaches the user's data only through a bind
// mount of a folder above it, or holds the trash of another file system.
TEST_F(CleanerCachePlaces, ACachePlaceHoldingThemThroughAMountIsRefused) {
    const std::string bound = sandbox / "bound";
    const std::string mounted = sandbox / "system/mnt";
    makeFolder(bound);
    makeFolder(mounted);
    makeUsersData();
    fx::ChildResult result = fx::inChild([&](std::string& reason) -> std::optional<int64_t> {
        if (!fx::privateMounts(reason) || !fx::bindMount(home + "/.local", bound, reason) ||
            !fx::mountScratchFileSystem(mounted, reason))
            return std::nullopt;
        ::close(::open((mounted + "/thrown.txt").c_str(), O_CREAT | O_WRONLY | O_CLOEXEC, 0644));
        // Thrown away through the Trash itself: the Cleaner takes no item
        // from a scratch file system that no scan measures.
        if (!Cleaner(Layout::current()).trash().moveToTrash(mounted + "/thrown.txt")) return std::nullopt;
        std::string problems;
        for (const std::string& cachePlace : {bound, mounted}) {
            ::setenv("XDG_CACHE_HOME", cachePlace.c_str(), 1);
            const std::string before = treeFingerprint(sandbox.root());
            const CleanupOutcome outcome = emptyFolders(Cleaner(Layout::current()), {FileURL(cachePlace)});
            if (outcome.failures != std::vector<std::string>{cachePlace} || outcome.itemsRemoved != 0)
                problems += cachePlace + " was not refused; ";
            if (treeFingerprint(sandbox.root()) != before) problems += cachePlace + " lost entries; ";
        }
        reason = problems;
        return problems.empty() ? 0 : 1;
    });
    if (!result.supported) GTEST_SKIP() << result.reason;
    EXPECT_EQ(result.value, 0) << result.reason;
}

}  // namespace
