/*
 * Tests the duplicates screen, from its plain helpers up to the live view: which page shows for a
 * scan state and its groups, the header and size texts, the tree model of groups and copies, and a
 * DuplicatesView tied to a store through ShellHarness. Store fields are written first, and
 * ShellHarness::deliver() lets the queued change signals reach the view, so checks made after a
 * store write read the view only after that call. Groups come from the group() helper, whose first
 * copy is the newest one and the one kept. That choice fixes which paths the Keep Newest command
 * stages.
 */
#include <QAbstractItemModelTester>
#include <QAction>
#include <QSignalSpy>
#include <QTest>
#include <QTreeView>

#include "app/ShellHarness.h"
#include "app/TableRow.h"
#include "app/TestRegistry.h"
#include "app/components/ActionButton.h"
#include "app/components/LinearProgress.h"
#include "app/components/MetricValue.h"
#include "app/components/ProgressBlock.h"
#include "app/components/ToneLabel.h"
#include "model/Formatters.h"
#include "screens/cleanup/duplicates/DuplicateGroupsModel.h"
#include "screens/cleanup/duplicates/DuplicatesLook.h"
#include "screens/cleanup/duplicates/DuplicatesView.h"

using namespace spanwell;
using namespace spanwell::testing;

namespace {

// Builds a group of identical files where copy i lives at folder/i/name and is dated 40 days
// (86'400 seconds each) before copy i-1, so copy 0 is the newest and the only one with the last
// field true; for example group("b", "b.jpg", 2'000'000, 3) gives /data/0/b.jpg, /data/1/b.jpg and
// /data/2/b.jpg.
DuplicateGroup group(const std::string& id, const std::string& name, int64_t eachBytes, int copies,
                     const std::string& folder = "/data") {
    // The copies list starts empty and the loop fills it, so a count of zero or less leaves a
    // group with no copies.
    DuplicateGroup made{id, name, eachBytes, {}};
    for (int i = 0; i < copies; ++i)
        made.copies.push_back({FileURL(folder + "/" + std::to_string(i) + "/" + name),
                               Date::fromUnix(1'700'000'000.0 - 86'400.0 * 40 * i), i == 0});
    return made;
}

// Builds the progress of a running search; the count lands in directoriesVisited, which
// filesConsideredText turns into its "files considered" text (12'400 reads as "12K").
ScanProgress searching(std::string stage, int64_t considered, double fraction) {
    ScanProgress progress;
    progress.stage = std::move(stage);
    progress.currentPath = "~/Pictures/2023/beach.jpg";
    progress.directoriesVisited = considered;
    progress.fraction = fraction;
    return progress;
}

// Reads the group names in the order the view's model holds them, which after a search are only
// the groups that match.
QStringList shownGroupNames(const DuplicatesView& view) {
    QStringList names;
    for (const DuplicateGroup& g : view.groups()->groups()) names << QString::fromStdString(g.name);
    return names;
}

}  // namespace

class DuplicatesScreenTest : public QObject {
    Q_OBJECT
private slots:
    // A running scan shows the progress page even over groups from an earlier run; once the scan
    // is not running, any groups give the list, and no groups give the empty page whether the scan
    // ended idle, cancelled or failed.
    void theScreenShowsOneOfThreeStates() {
        const std::vector<DuplicateGroup> some = {group("a", "a.jpg", 1'000'000, 2)};
        const struct {
            const char* what;
            ScanState state;
            std::vector<DuplicateGroup> groups;
            DuplicatesPage page;
        } cases[] = {
            {"running over earlier groups", ScanState::running(searching("Hashing", 10, 0.5)), some,
             DuplicatesPage::progress},
            {"running, none yet", ScanState::running(searching("Indexing candidates", 0, 0)), {},
             DuplicatesPage::progress},
            {"groups found", ScanState::idle(), some, DuplicatesPage::list},
            {"idle without groups", ScanState::idle(), {}, DuplicatesPage::empty},
            {"cancelled without groups", ScanState::cancelled(), {}, DuplicatesPage::empty},
            {"failed without groups", ScanState::failed("no", std::nullopt), {}, DuplicatesPage::empty},
        };
        // QVERIFY2 names the failing case by its text, since all cases run in one loop.
        for (const auto& c : cases) QVERIFY2(duplicatesPage(c.state, c.groups) == c.page, c.what);
    }

    void theTextsOfGroupsAndHeader() {
        const DuplicateGroup two = group("a", "a.jpg", 1'000'000, 2);
        const DuplicateGroup three = group("b", "b.mov", 1'000'000, 3);
        QCOMPARE(eachSizeText(two), formatBytes(1'000'000) + " each");
        // Extra bytes are what the copies beyond one take up: 1'000'000 each times (2 - 1) copies
        // gives 1'000'000.
        QCOMPARE(two.extraBytes(), 1'000'000);
        QCOMPARE(two.subtitle(), std::string("2 copies \u00B7 identical SHA-256"));
        // The headline counts files over all groups, 2 + 3 = 5, and uses the singular "group" only
        // for a single group, as the next two checks show.
        QCOMPARE(duplicatesHeadline({two, three}), std::string("5 files in 2 groups"));
        QCOMPARE(duplicatesHeadline({}), std::string("0 files in 0 groups"));
        QCOMPARE(duplicatesHeadline({two}), std::string("2 files in 1 group"));
        QCOMPARE(filesConsideredText(searching("Hashing", 12'400, 0.3)), std::string("12K files considered"));
        QCOMPARE(copyDateText(Date::fromUnix(1'700'000'000)), std::string("Nov 2023"));
        // The folders this build searches.
        QVERIFY(duplicatesEmptyDescription().find("Desktop, Videos, Pictures") != std::string::npos);
        // The empty page's description includes a size of 5'000'000 bytes in formatBytes's form,
        // so it follows that formatter.
        QVERIFY(duplicatesEmptyDescription().find(formatBytes(5'000'000)) != std::string::npos);
    }

    void theGroupsModelIsAWellFormedTree() {
        DuplicateGroupsModel model;
        // From here on, QAbstractItemModelTester watches every structural signal of the model and
        // fails the test through QtTest if rows, parents or indexes disagree, so the setGroups
        // calls below are checked too.
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
        // The second name holds a newline and the third an invalid UTF-8 byte, to show that the
        // model keeps such names displayable.
        model.setGroups({group("a", "a.jpg", 1'000'000, 2), group("b", "b\nline.jpg", 2'000'000, 3),
                         group("c", std::string("bad\xff.jpg"), 6'000'000, 2)});
        QCOMPARE(model.rowCount(), 3);
        const QModelIndex b = model.index(1, 0);
        // Groups are top-level rows and their copies are child rows, so group b with three copies
        // has three children whose parent is b.
        QCOMPARE(model.rowCount(b), 3);
        QCOMPARE(model.parent(model.index(2, 0, b)), b);
        // Group b has 2'000'000 bytes times two extra copies, which makes the 4'000'000 in
        // extraBytesRole.
        QCOMPARE(b.data(DuplicateGroupsModel::extraBytesRole).toString(),
                 QString::fromStdString(formatBytes(4'000'000)));
        // Copy 0, the newest, carries the Keep pill and the other copies carry Trash; a copy row
        // displays its full path, newline included.
        QCOMPARE(model.index(0, 0, b).data(DuplicateGroupsModel::pillRole).toString(), QStringLiteral("Keep"));
        QCOMPARE(model.index(1, 0, b).data(DuplicateGroupsModel::pillRole).toString(), QStringLiteral("Trash"));
        QCOMPARE(model.index(1, 0, b).data(Qt::DisplayRole).toString(), QStringLiteral("/data/1/b\nline.jpg"));
        // A name that is no valid UTF-8 is shown with a replacement character.
        QCOMPARE(model.index(2, 0).data().toString(), QStringLiteral("bad\uFFFD.jpg"));
        // groupIndex finds a group by id and returns an invalid index for an unknown id.
        QCOMPARE(model.groupIndex("c"), model.index(2, 0));
        QVERIFY(!model.groupIndex("z").isValid());
        // Replacing the groups with fewer, or with none, must keep the tester's checks passing.
        model.setGroups({group("b", "b.jpg", 2'000'000, 2)});
        QCOMPARE(model.rowCount(), 1);
        model.setGroups({});
        QCOMPARE(model.rowCount(), 0);
    }

    // A copy that shares device and inode with the kept copy is the same file on disk, so it reads
    // as kept and is not counted as extra: only the third copy's 1'000'000 bytes can be freed.
    void aLinkOfTheKeptFileReadsAsKept() {
        DuplicateGroup linked = group("a", "a.jpg", 1'000'000, 3);
        const uint64_t inodes[] = {5, 5, 6};  // the first two copies are one file
        for (size_t i = 0; i < linked.copies.size(); ++i) {
            linked.copies[i].device = 1;
            linked.copies[i].inode = inodes[i];
        }
        DuplicateGroupsModel model;
        model.setGroups({linked});
        const QModelIndex a = model.index(0, 0);
        QCOMPARE(a.data(DuplicateGroupsModel::extraBytesRole).toString(), QString::fromStdString(formatBytes(1'000'000)));
        const char* pills[] = {"Keep", "Keep", "Trash"};
        for (int row = 0; row < 3; ++row) {
            QCOMPARE(model.index(row, 0, a).data(DuplicateGroupsModel::pillRole).toString(), QString(pills[row]));
            QCOMPARE(model.index(row, 0, a).data(DuplicateGroupsModel::isKeeperRole).toBool(), row < 2);
        }
    }

    // The headline and the recoverable size sum up every group in the store, while the search text
    // only filters the list: 1'000'000 extra for a plus 2 × 1'000'000 for b makes 3'000'000.
    void theHeaderCountsEveryGroupWhileTheSearchHidesSome() {
        ShellHarness harness;
        OstrelStore& store = harness.store();
        store.duplicates.set({group("a", "holiday.jpg", 1'000'000, 2), group("b", "talk.mov", 1'000'000, 3)});
        DuplicatesView view(harness.context());
        QCOMPARE(view.page(), DuplicatesPage::list);
        QCOMPARE(view.headline()->text(), QStringLiteral("5 files in 2 groups"));
        QCOMPARE(view.recoverable()->value(), QString::fromStdString(formatBytes(3'000'000)));
        QCOMPARE(shownGroupNames(view), (QStringList{"holiday.jpg", "talk.mov"}));

        // "TALK" matching talk.mov shows that matching ignores case, a search of blanks hides
        // nothing, and a search that matches nothing still keeps the list page instead of the
        // empty one.
        const struct {
            const char* search;
            QStringList shown;
        } searches[] = {{"TALK", {"talk.mov"}}, {"nothing like it", {}}, {"  ", {"holiday.jpg", "talk.mov"}}};
        for (const auto& s : searches) {
            const TableRow tableRow(s, searches);
            store.searchText.set(s.search);
            // The view learns of the new search text only when deliver() lets the queued change
            // through.
            ShellHarness::deliver();
            QCOMPARE(shownGroupNames(view), s.shown);
            // The header stays, with the totals of all groups.
            QCOMPARE(view.page(), DuplicatesPage::list);
            QCOMPARE(view.headline()->text(), QStringLiteral("5 files in 2 groups"));
            QCOMPARE(view.recoverable()->value(), QString::fromStdString(formatBytes(3'000'000)));
        }
    }

    // The set of expanded group ids lives in the store: the view opens the groups the store lists,
    // writes every collapse or expand back to it, and follows later writes to the store.
    void expansionLivesInTheStore() {
        ShellHarness harness;
        OstrelStore& store = harness.store();
        store.duplicates.set({group("a", "a.jpg", 1'000'000, 2), group("b", "b.jpg", 1'000'000, 2)});
        store.expandedDuplicateGroups.set({"a", "b"});
        {
            DuplicatesView view(harness.context());
            QTreeView* list = view.list();
            QVERIFY(list->isExpanded(view.groups()->index(0, 0)));
            QVERIFY(list->isExpanded(view.groups()->index(1, 0)));
            // Collapsing a group takes its id out; opening it again puts it back.
            list->collapse(view.groups()->index(0, 0));
            QCOMPARE(store.expandedDuplicateGroups.get(), (std::unordered_set<std::string>{"b"}));
            list->expand(view.groups()->index(0, 0));
            QCOMPARE(store.expandedDuplicateGroups.get(), (std::unordered_set<std::string>{"a", "b"}));
            // A click on a group's row toggles it like its arrow.
            QTest::mouseClick(list->viewport(), Qt::LeftButton, {},
                              list->visualRect(view.groups()->index(1, 0)).center());
            QCOMPARE(store.expandedDuplicateGroups.get(), (std::unordered_set<std::string>{"a"}));
            // The click has already changed the store, but the tree itself closes group b only
            // once that change is delivered back to the view.
            ShellHarness::deliver();
            QVERIFY(!list->isExpanded(view.groups()->index(1, 0)));
        }
        // A new screen opens what the store says.
        DuplicatesView again(harness.context());
        QVERIFY(again.list()->isExpanded(again.groups()->index(0, 0)));
        QVERIFY(!again.list()->isExpanded(again.groups()->index(1, 0)));
        // A change in the store reaches the open screen.
        store.expandedDuplicateGroups.set({"b"});
        ShellHarness::deliver();
        QVERIFY(!again.list()->isExpanded(again.groups()->index(0, 0)));
        QVERIFY(again.list()->isExpanded(again.groups()->index(1, 0)));
        QCOMPARE(store.expandedDuplicateGroups.get(), (std::unordered_set<std::string>{"b"}));
    }

    // While a search runs, the progress page replaces the list even though earlier groups are
    // stored; Stop puts the state back to idle at once, and the view switches pages only after
    // delivery.
    void aRunningSearchShowsOnlyItsProgress() {
        ShellHarness harness;
        OstrelStore& store = harness.store();
        store.duplicates.set({group("a", "a.jpg", 1'000'000, 2)});
        store.duplicateState.set(ScanState::running(searching("Hashing", 12'400, 0.25)));
        DuplicatesView view(harness.context());
        QCOMPARE(view.page(), DuplicatesPage::progress);
        ProgressBlock* block = view.progressBlock();
        QCOMPARE(block->stageLabel()->text(), QStringLiteral("Hashing"));
        QCOMPARE(block->itemLabel()->text(), QStringLiteral("~/Pictures/2023/beach.jpg"));
        QCOMPARE(block->countsLabel()->text(), QStringLiteral("12K files considered"));
        // The bar's fraction is an optional, compared here with the 0.25 passed to searching().
        QCOMPARE(block->bar()->fraction(), std::optional(0.25));
        QTest::mouseClick(block->stopButton(), Qt::LeftButton);
        QVERIFY(store.duplicateState->isIdle());
        ShellHarness::deliver();
        // The earlier groups come back.
        QCOMPARE(view.page(), DuplicatesPage::list);
    }

    // The Find button fires the shared QAction, which marks the duplicate search as running in the
    // store; the page changes only after delivery.
    void findDuplicatesStartsTheSearch() {
        ShellHarness harness;
        DuplicatesView view(harness.context());
        QCOMPARE(view.page(), DuplicatesPage::empty);
        // The button is the shared Find Duplicates command.
        QSignalSpy triggered(harness.context().actions->findDuplicates(), &QAction::triggered);
        QTest::mouseClick(view.findButton(), Qt::LeftButton);
        QCOMPARE(triggered.size(), 1);
        QVERIFY(harness.store().duplicateState->isRunning());
        ShellHarness::deliver();
        QCOMPARE(view.page(), DuplicatesPage::progress);
    }

    // Keep Newest works on every group in the store, including b, which the search "a.jpg" hides:
    // each group keeps copy 0 and stages the rest, so a stages one copy of 1'000'000 and b stages
    // two copies of 2'000'000 (4'000'000), all in one trash action.
    void keepNewestStagesTheExtraCopiesOfEveryGroupAlsoHiddenOnes() {
        ShellHarness harness;
        OstrelStore& store = harness.store();
        store.screen.set(Screen::duplicates);
        store.duplicates.set({group("a", "a.jpg", 1'000'000, 2), group("b", "b.jpg", 2'000'000, 3)});
        store.searchText.set("a.jpg");
        DuplicatesView view(harness.context());
        QCOMPARE(shownGroupNames(view), QStringList{"a.jpg"});
        ShellHarness::deliver();  // the button's command hears of the groups
        QTest::mouseClick(view.keepNewestButton(), Qt::LeftButton);
        QCOMPARE(store.cleanupPhase.get(), std::optional(CleanupPhase::confirming));
        // One summary row per group gives the count of extra copies, singular or plural, and their
        // total bytes.
        QCOMPARE(store.pendingSummary.get(), (std::vector<PendingSummaryRow>{{"a.jpg", "1 extra copy", 1'000'000},
                                                                             {"b.jpg", "2 extra copies", 4'000'000}}));
        QCOMPARE(store.stagedActions.get(),
                 (std::vector<PlanAction>{PlanAction::trash(
                     {FileURL("/data/1/a.jpg"), FileURL("/data/1/b.jpg"), FileURL("/data/2/b.jpg")})}));
    }

    // The view's button and the shared keepNewest action are enabled together, and only when
    // groups exist, no search runs, and at least one group has a copy that is not the same file as
    // its kept copy.
    void keepNewestIsTheSharedCommandAndFollowsTheStore() {
        ShellHarness harness;
        OstrelStore& store = harness.store();
        QAction* keepNewest = harness.context().actions->keepNewest();
        store.screen.set(Screen::duplicates);
        DuplicatesView view(harness.context());
        // Delivers the queued store changes first, because the action's enabled state follows the
        // store only after delivery.
        const auto offered = [&](bool expected) {
            ShellHarness::deliver();
            QCOMPARE(keepNewest->isEnabled(), expected);
            QCOMPARE(view.keepNewestButton()->isEnabled(), expected);
        };
        offered(false);  // nothing found yet

        const DuplicateGroup pair = group("a", "a.jpg", 1'000'000, 2);
        store.duplicates.set({pair});
        offered(true);
        // A running search is about to replace the groups.
        store.duplicateState.set(ScanState::running(searching("Hashing", 1, 0.5)));
        offered(false);
        store.duplicateState.set(ScanState::idle());
        offered(true);
        // The other copy is a link of the kept file: nothing to move.
        DuplicateGroup linked = group("b", "b.jpg", 1'000'000, 2);
        for (DuplicateCopy& copy : linked.copies) {
            copy.device = 1;
            copy.inode = 5;
        }
        store.duplicates.set({linked});
        offered(false);
        store.duplicates.set({linked, pair});
        // With pair back in the store there is something to trash again; only /data/1/a.jpg is
        // staged below, and the linked group adds nothing.
        offered(true);

        // The button runs the shared command, which stages the extra copies.
        QSignalSpy triggered(keepNewest, &QAction::triggered);
        QTest::mouseClick(view.keepNewestButton(), Qt::LeftButton);
        QCOMPARE(triggered.size(), 1);
        QCOMPARE(store.cleanupPhase.get(), std::optional(CleanupPhase::confirming));
        QCOMPARE(store.stagedActions.get(), (std::vector<PlanAction>{PlanAction::trash({FileURL("/data/1/a.jpg")})}));
    }
};

// The Q_OBJECT class is declared in this source file, so its moc output is included right after.
SPANWELL_UI_TEST(DuplicatesScreenTest)
#include "DuplicatesScreenTest.moc"
