// An application a staged cleanup takes away, and each place staged with it,
// goes only where the application listing finds that application and lists
// the place with it; anything else stays, refused as not listed.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <optional>
#include <string>
#include <vector>

#include "model/Formatters.h"
#include "services/Cleaner.h"
#include "support/AppFixtures.h"
#include "support/CleanupFixtures.h"
#include "support/FileFixtures.h"

namespace spanwell::testing {
namespace {

class CleanerApplication : public ::testing::Test {
protected:
    std::string home(const std::string& relative) const { return sandbox.home() + "/" + relative; }

    // The home of each case: an AppImage and a self-contained folder in the
    // application folder, with the AppImage's settings; an AppImage below an
    // entry, a hidden one and a plain file there; the user's documents, which
    // hold a launcher of their own, and the settings folder their name would give.
    void makeHome() {
        executableFile(home("Applications/Tool.AppImage"));
        writeFixtureFile(home(".config/tool/settings"), "tool");
        executableFile(home("Applications/Editor/AppRun"));
        executableFile(home("Applications/old/Tool.AppImage"));
        executableFile(home("Applications/.Hidden.AppImage"));
        writeFixtureFile(home("Applications/notes.txt"), "notes");
        writeFixtureFile(home("Documents/thesis.tex"), "years of work");
        executableFile(home("Documents/AppRun"));
        writeFixtureFile(home(".config/documents/state"), "mine");
    }

    void clearHome() {
        for (const char* folder : {"Applications", "Documents", ".config"}) removeTree(home(folder));
        removeTree(sandbox.trash());
    }

    // The item at `path` as listed now, staged as `application` or one of its places.
    static StagedItem staged(const std::string& path, const std::string& application) {
        std::optional<ListedItem> now = listedNow(path);
        EXPECT_TRUE(now) << path;
        StagedItem item;
        item.listed = now.value_or(ListedItem{});
        item.application = application;
        return item;
    }

    HomeSandbox sandbox;
};

TEST_F(CleanerApplication, OnlyWhatTheApplicationListingFindsGoesAsAnApplication) {
    struct Case {
        const char* name;
        std::string path;
        std::string application;
        bool goes;
    };
    const std::string tool = home("Applications/Tool.AppImage");
    const std::string documents = home("Documents");
    const std::vector<Case> cases{
        {"an AppImage of the application folder", tool, tool, true},
        {"a self-contained folder of the application folder", home("Applications/Editor"),
         home("Applications/Editor"), true},
        {"a place the listing gives the application", home(".config/tool"), tool, true},
        {"the user's documents named as an application", documents, documents, false},
        {"the place of an application found nowhere", home(".config/documents"), documents, false},
        {"a folder the application does not own, as its place", documents, tool, false},
        {"an AppImage below an entry of the application folder", home("Applications/old/Tool.AppImage"),
         home("Applications/old/Tool.AppImage"), false},
        {"a hidden entry", home("Applications/.Hidden.AppImage"), home("Applications/.Hidden.AppImage"), false},
        {"an entry that is no application", home("Applications/notes.txt"), home("Applications/notes.txt"), false},
    };
    for (bool useTrash : {false, true}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.name) + (useTrash ? ", to the Trash" : ", deleted"));
            makeHome();
            const std::string before = treeFingerprint(sandbox.home());
            CleanupToken token;
            const CleanupOutcome outcome = Cleaner(Layout::current())
                                               .run({PlanAction::trash({FileURL(c.path)})},
                                                    {staged(c.path, c.application)}, token, useTrash, {});
            if (c.goes) {
                EXPECT_TRUE(outcome.failures.empty()) << ::testing::PrintToString(outcome.failures);
                EXPECT_EQ(outcome.removedItems, std::vector<std::string>{c.path});
                EXPECT_FALSE(existsNoFollow(c.path));
            } else {
                EXPECT_EQ(outcome.itemsRemoved, 0);
                EXPECT_EQ(outcome.failures,
                          std::vector<std::string>{displayPath(FileURL(c.path)) + " \u2014 not listed by the scan"});
                EXPECT_TRUE(treeFingerprint(sandbox.home()) == before);
            }
            clearHome();
        }
    }
}

// An application of a scan saved before identities were kept is not vouched
// for either, though the listing finds it: it stays.
TEST_F(CleanerApplication, AnApplicationListedWithoutItsIdentityStays) {
    makeHome();
    const std::string tool = home("Applications/Tool.AppImage");
    // As the store stages one of an older saved scan: its path and kind.
    StagedItem app;
    app.listed.path = tool;
    app.listed.kind = S_IFREG;
    app.application = tool;
    const std::string before = treeFingerprint(sandbox.home());
    CleanupToken token;
    const CleanupOutcome outcome =
        Cleaner(Layout::current()).run({PlanAction::trash({FileURL(tool)})}, {app}, token, false, {});
    EXPECT_EQ(outcome.itemsRemoved, 0);
    EXPECT_EQ(outcome.failures, std::vector<std::string>{displayPath(FileURL(tool)) +
                                                         " \u2014 listed without telling which file it is; scan again"});
    EXPECT_TRUE(treeFingerprint(sandbox.home()) == before);
}

}  // namespace
}  // namespace spanwell::testing
