/*
 * Tests snapshot name and date parsing, and listing and deleting local snapshots through the mac
 * layout's snapshot tool, which is a shell script under a fixture root. Dates are local times
 * written as YYYY-MM-DD-HHMMSS. Listings come back newest first, and deletion passes each
 * snapshot's date part to the tool. Tools that hang, flood, fail or cannot start give an empty
 * listing and no deletions, and the linux layout never lists at all.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>

#include "platform/Layout.h"
#include "services/LocalSnapshots.h"
#include "support/FileFixtures.h"
#include "support/LocalDates.h"
#include "support/SysfsFixture.h"
#include "support/TemporaryFolder.h"

using namespace spanwell;
using spanwell::testing::localDate;
using spanwell::testing::TemporaryFolder;
namespace fx = spanwell::testing;

namespace {

// Two names nine hours less than a day apart serve as the older and the newer snapshot.
constexpr const char* firstOfMarch = "com.apple.TimeMachine.2024-03-01-101500.local";
constexpr const char* secondOfMarch = "com.apple.TimeMachine.2024-03-02-090000.local";

// The snapshot tool of the mac layout, below a fixture root. It lists
// `listing`, fails the deletions named in `<tool>.fail`, and notes each call
// with its arguments in `<tool>.log`.
struct FakeTmutil {
    TemporaryFolder folder;
    // layout uses folder and path uses layout, so these rely on the members' declaration order.
    Layout layout = Layout::mac(folder / "Users/ann", folder.path());
    std::string path = layout.tools.tmutil;

    // $0 is the script's own path, so the .list, .fail and .log files sit next to the script. The
    // default body prints the listing file.
    explicit FakeTmutil(const std::string& listing, const std::string& listBody = "cat \"$0.list\"") {
        // deletelocalsnapshots exits 1 when its date matches a whole line of the .fail file (grep
        // -x). With no .fail file, grep fails quietly and the script exits 0.
        std::string script = R"(#!/bin/sh
printf '[%s]' "$@" >> "$0.log"; echo >> "$0.log"
case "$1" in
listlocalsnapshots) LIST ;;
deletelocalsnapshots) grep -qx "$2" "$0.fail" 2>/dev/null && exit 1; exit 0 ;;
esac
)";
        // The LIST placeholder is replaced by the list body, so a case can swap in any behaviour
        // for listing alone.
        script.replace(script.find("LIST"), 4, listBody);
        fx::writeFixtureFile(path, script);
        chmod(path.c_str(), 0755);
        fx::writeTestFile(path + ".list", listing);
    }
    // One date per line, each matched whole against the deletion argument.
    void failDeleting(const std::string& dates) const { fx::writeTestFile(path + ".fail", dates); }
    std::string log() const { return fx::readTestFile(path + ".log").value_or(""); }
};

std::vector<std::string> namesOf(const std::vector<Snapshot>& snapshots) {
    std::vector<std::string> names;
    for (const auto& s : snapshots) names.push_back(s.name);
    return names;
}

}  // namespace

TEST(LocalSnapshots, DateRule) {
    EXPECT_EQ(parseSnapshotDate("2024-03-01-101500"), localDate(2024, 3, 1, 10, 15));
    // Seconds are kept: 59 seconds past 23:59.
    EXPECT_EQ(parseSnapshotDate("2023-12-31-235959"), localDate(2023, 12, 31, 23, 59).adding(59));
    // Rejected, in order: empty, no time, a short time, a trailing character, month 13, 30
    // February, hour 25, a leading character, and slashes.
    for (const char* bad : {"", "2024-03-01", "2024-03-01-1015", "2024-03-01-101500x", "2024-13-01-101500",
                            "2024-02-30-101500", "2024-03-01-251500", "x2024-03-01-101500", "2024/03/01-101500"})
        EXPECT_EQ(parseSnapshotDate(bad), std::nullopt) << bad;
    EXPECT_EQ(formatSnapshotDate(localDate(2024, 3, 2, 9, 0)), "2024-03-02-090000");
    EXPECT_EQ(formatSnapshotDate(localDate(2024, 11, 3, 23, 5).adding(7)), "2024-11-03-230507");
}

TEST(LocalSnapshots, ListingRules) {
    // Lines that count are trimmed of blanks, with a case-sensitive prefix and a valid date.
    // ".local" is optional but the name is kept as written; a header, blank lines, a leading
    // character or a cut-short name drop the line.
    auto snapshots = parseSnapshotListing(
        "Snapshots for disk /:\n"
        "com.apple.TimeMachine.2024-03-01-101500.local\n"
        "\n"
        "com.apple.TimeMachine.2024-13-01-101500.local\n"       // no such month
        "  \tcom.apple.TimeMachine.2024-03-02-090000.local \n"  // blanks around
        "com.apple.TimeMachine.2024-02-10-080000\n"             // no ".local"
        "com.apple.timemachine.2024-02-11-080000.local\n"       // prefix is case-sensitive
        "xcom.apple.TimeMachine.2024-02-12-080000.local\n"
        "com.apple.TimeMachine.2024-02-10-080000.local\n"  // same date as the one without ".local"
        "com.apple.TimeMachine.2024-03-0");                // cut short
    // Newest first; the two names with the same date keep their listing order.
    EXPECT_EQ(namesOf(snapshots), (std::vector<std::string>{
                                      secondOfMarch,
                                      firstOfMarch,
                                      "com.apple.TimeMachine.2024-02-10-080000",
                                      "com.apple.TimeMachine.2024-02-10-080000.local",
                                  }));
    ASSERT_EQ(snapshots.size(), 4u);
    EXPECT_EQ(snapshots[0].date, localDate(2024, 3, 2, 9, 0));
    EXPECT_EQ(snapshots[1].date, localDate(2024, 3, 1, 10, 15));
    EXPECT_EQ(snapshots[2].date, snapshots[3].date);
    EXPECT_TRUE(parseSnapshotListing("").empty());
}

TEST(LocalSnapshots, ListsThroughTheTool) {
    FakeTmutil tmutil(std::string(firstOfMarch) + "\n" + secondOfMarch + "\n");
    // Listing calls the tool with listlocalsnapshots and the volume "/".
    EXPECT_EQ(namesOf(listLocalSnapshots(tmutil.layout)), (std::vector<std::string>{secondOfMarch, firstOfMarch}));
    EXPECT_EQ(tmutil.log(), "[listlocalsnapshots][/]\n");
}

TEST(LocalSnapshots, DeletesOnlyThoseOlderThanTheCutoff) {
    FakeTmutil tmutil(std::string(firstOfMarch) + "\n" + secondOfMarch + "\n");
    // A cutoff of 20:00 on 1 March leaves only the 10:15 snapshot older, and only its date part is
    // passed.
    EXPECT_TRUE(deleteLocalSnapshots(localDate(2024, 3, 1, 20, 0), tmutil.layout));
    EXPECT_EQ(tmutil.log(), "[listlocalsnapshots][/]\n[deletelocalsnapshots][2024-03-01-101500]\n");
}

TEST(LocalSnapshots, AFailedDeletionDoesNotStopTheOthers) {
    FakeTmutil tmutil(std::string(firstOfMarch) + "\n" + secondOfMarch + "\n");
    tmutil.failDeleting("2024-03-02-090000\n");
    // Deletions go newest first, and the failed first one does not stop the second, but the
    // overall result is false.
    EXPECT_FALSE(deleteLocalSnapshots(localDate(2024, 4, 1), tmutil.layout));
    EXPECT_EQ(tmutil.log(),
              "[listlocalsnapshots][/]\n"
              "[deletelocalsnapshots][2024-03-02-090000]\n"
              "[deletelocalsnapshots][2024-03-01-101500]\n");
}

TEST(LocalSnapshots, NothingOlderMeansNothingDeleted) {
    FakeTmutil tmutil(std::string(firstOfMarch) + "\n" + secondOfMarch + "\n");
    // A cutoff equal to a snapshot's date does not delete it, and doing nothing counts as success.
    EXPECT_TRUE(deleteLocalSnapshots(localDate(2024, 3, 1, 10, 15), tmutil.layout));  // strictly earlier only
    EXPECT_EQ(tmutil.log(), "[listlocalsnapshots][/]\n");
}

TEST(LocalSnapshots, AToolThatMisbehavesListsNothing) {
    struct Case {
        const char* name;
        std::string body;
    } cases[] = {
        {"hangs", "exec sleep 30"},
        {"hangs after a name", "echo com.apple.TimeMachine.2024-03-01-101500.local; exec sleep 30"},
        {"another language", "echo 'Instantan\303\251s pour le disque / :'; echo 'Aucun instantan\303\251'"},
        {"floods", "head -c 2000000 /dev/zero | tr '\\0' x; head -c 2000000 /dev/zero | tr '\\0' y >&2"},
        {"not UTF-8", "printf 'com.apple.TimeMachine.2024-03-01-10\\3771500.local\\n'"},
        {"fails", "echo 'tmutil: must be run as root' >&2; exit 80"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The listing file stays empty and the case body replaces the command that prints it.
        FakeTmutil tmutil("", c.body);
        EXPECT_TRUE(listLocalSnapshots(tmutil.layout, std::chrono::milliseconds(500)).empty());
        EXPECT_TRUE(deleteLocalSnapshots(localDate(2030, 1, 1), tmutil.layout, std::chrono::milliseconds(500)));
        // When listing yields nothing, the tool is never asked to delete.
        EXPECT_EQ(tmutil.log().find("deletelocalsnapshots"), std::string::npos);
    }
}

TEST(LocalSnapshots, AToolThatCannotRunListsNothing) {
    FakeTmutil tmutil(firstOfMarch);
    // Without the execute bit the script never starts, so even its log stays empty.
    chmod(tmutil.path.c_str(), 0644);
    EXPECT_TRUE(listLocalSnapshots(tmutil.layout).empty());
    EXPECT_TRUE(deleteLocalSnapshots(localDate(2030, 1, 1), tmutil.layout));
    EXPECT_EQ(tmutil.log(), "");
}

TEST(LocalSnapshots, TheLayoutFromTheEnvironmentFindsTheTool) {
    FakeTmutil tmutil(secondOfMarch);
    // The environment picks the mac layout and the fixture root, so fromEnvironment finds the same
    // tool path.
    fx::ScopedEnvironmentVariable layoutKind("SPANWELL_LAYOUT", "mac");
    fx::ScopedEnvironmentVariable root("SPANWELL_ROOT", tmutil.folder.path());
    EXPECT_EQ(namesOf(listLocalSnapshots(Layout::fromEnvironment(tmutil.folder / "Users/ann"))),
              std::vector<std::string>{secondOfMarch});
}

TEST(LocalSnapshots, LinuxHasNoSnapshotProvider) {
    TemporaryFolder folder;
    // Even a tool of that name under the root is not used.
    fx::writeFixtureFile(folder / "usr/bin/tmutil", "#!/bin/sh\necho com.apple.TimeMachine.2024-03-01-101500\n");
    chmod((folder / "usr/bin/tmutil").c_str(), 0755);
    // The linux layout does not use an executable tmutil under its root.
    Layout layout = Layout::linux(folder / "home/ann", folder.path());
    EXPECT_TRUE(listLocalSnapshots(layout).empty());
    EXPECT_TRUE(deleteLocalSnapshots(localDate(2030, 1, 1), layout));
}
