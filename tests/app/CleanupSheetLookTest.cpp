/*
 * Tests the pure text and number functions behind the cleanup sheet: the confirm titles and notes,
 * the progress lines, the summary headline, note and tiles, the failure list and the Trash line.
 * The helpers build CleanupOutcome and SummaryFacts values with a fixed free space of 141.3 GB and
 * a Trash of 2 GB, so the expected strings in each table stay stable. Most tests loop over a table
 * of rows and compare each function's result with the expected value. Together they pin down when
 * sums are scaled and when they are not, and the order in which the summary rules are tried.
 */
#include <QTest>

#include <cmath>

#include "app/TableRow.h"
#include "app/TestRegistry.h"
#include "app/sheet/CleanupSheetLook.h"

using namespace spanwell;
using spanwell::testing::TableRow;

namespace {

// Builds an outcome with `failures` made-up paths, so tests can check which of them come first and
// last.
CleanupOutcome outcome(int64_t bytes, int64_t items, bool needsAdministrator = false, size_t failures = 0) {
    CleanupOutcome o;
    o.bytesFreed = bytes;
    o.itemsRemoved = items;
    o.needsAdministrator = needsAdministrator;
    // Paths run ~/Library/f0 to f{failures-1}. For example, 120 failures give f0 to f119, so a
    // list cut at 50 ends at f49.
    for (size_t i = 0; i < failures; ++i) o.failures.push_back("~/Library/f" + std::to_string(i));
    return o;
}

// `trashed`: every item of the outcome went to the Trash, else each was deleted.
SummaryFacts facts(std::optional<CleanupOutcome> o, std::optional<int64_t> freed, bool trashed,
                   bool emptied = false) {
    // An emptying outcome keeps zero trashed counts even when `trashed` is set, because emptying
    // deletes rather than moves.
    if (o && trashed && !emptied) {
        o->itemsTrashed = o->itemsRemoved;
        o->bytesTrashed = o->bytesFreed;
    }
    SummaryFacts f;
    f.outcome = std::move(o);
    f.freedOnDisk = freed;
    f.movedToTrash = trashed;
    f.emptiedTrash = emptied;
    // 141,300,000,000 bytes shows as "141.3 GB" in the "Free space now" tile, and the 2 GB Trash
    // feeds trashLine unless a row overrides it.
    f.volumeFree = 141'300'000'000;
    f.trashBytes = 2'000'000'000;
    return f;
}

// Expected notes shared by the rows of the headline table, one for each rule that can pick the
// note.
const std::string inTrash = "Items are in the Trash, so the disk has not shrunk yet. Emptying it reclaims the space.";
const std::string admin = "Some steps needed administrator rights and were skipped. Everything else finished.";
const std::string measuring = "Measuring how much space was freed\u2026";
const std::string measured = "Space freed on the disk, measured before and after.";
const std::string emptied = "The Trash was emptied, so its space is free on the disk again.";
const std::string someInTrash =
    "The items in the Trash take their space until it is emptied; the others were removed from the disk.";

// An outcome of which `trashed` items (and `trashedBytes`) went to the Trash.
CleanupOutcome split(int64_t bytes, int64_t items, int64_t trashed, int64_t trashedBytes) {
    // Used for mixed outcomes. For example, split(2 GB, 4, 1, 500 MB) means 1 item went to the
    // Trash and the other 3 were deleted.
    CleanupOutcome o = outcome(bytes, items);
    o.itemsTrashed = trashed;
    o.bytesTrashed = trashedBytes;
    return o;
}

}  // namespace

class CleanupSheetLookTest : public QObject {
    Q_OBJECT
private slots:
    // A pending sum of zero or less falls back to the snapshot title. Otherwise the sum is
    // multiplied by the scale before formatting: 6 GB × 0.5 gives "3 GB", and 3 × 0.5 = 1.5 shows
    // as "2 bytes".
    void theConfirmTitleShowsTheScaledSum() {
        const struct {
            int64_t pending;
            double scale;
            std::string title;
        } cases[] = {
            {0, 1, "Thin local snapshots?"},
            {-5, 1, "Thin local snapshots?"},
            {1, 1, "Remove 1 byte?"},
            {6'000'000'000, 1, "Remove 6 GB?"},
            {6'000'000'000, 0.5, "Remove 3 GB?"},
            {3, 0.5, "Remove 2 bytes?"},
        };
        for (const auto& c : cases) {
            const TableRow tableRow(c, cases);
            QCOMPARE(confirmTitle(c.pending, c.scale), c.title);
        }
    }

    // The threshold is inclusive: exactly 5,000,000,000 asks and 4,999,999,999 does not. With
    // confirmLarge off it never asks, even at INT64_MAX.
    void largeRemovalsAskAgainOnTheUnscaledSum() {
        const struct {
            int64_t pending;
            bool confirmLarge;
            bool asks;
        } cases[] = {
            {5'000'000'000, true, true},  {4'999'999'999, true, false}, {6'000'000'000, true, true},
            {5'000'000'000, false, false}, {0, true, false},              {INT64_MAX, false, false},
        };
        for (const auto& c : cases) {
            const TableRow tableRow(c, cases);
            QCOMPARE(needsSecondConfirmation(c.pending, c.confirmLarge), c.asks);
        }
        // The sheet's title shows 3 GB at a scale of 0.5; the dialog the 6 GB that set it off.
        QCOMPARE(secondConfirmationTitle(6'000'000'000), std::string("Remove 6 GB?"));
    }

    // The note and the explanation follow what the staged actions do, not just the switch.
    // deleteContents is direct removal even with the Trash on, and that includes emptying the
    // Trash folder itself. With the Trash off, every action is described as deleted.
    void theConfirmStepSaysWhatHappensToTheStagedItems() {
        const PlanAction caches = PlanAction::deleteContents({FileURL("/h/.cache")});
        const PlanAction files = PlanAction::trash({FileURL("/h/Downloads/big.iso")});
        const std::string toTrash = "Files go to the Trash";
        const std::string both = "Files go to the Trash; caches are removed directly";
        const std::string direct = "Removed directly, not moved to the Trash";
        const std::string deleted = "Files are deleted immediately";
        const struct {
            const char* name;
            std::vector<PlanAction> staged;
            bool useTrash;
            std::string note;
            bool explanationNamesTheTrashAsTheWayBack;
        } cases[] = {
            {"files to the Trash", {files}, true, toTrash, true},
            {"files and caches", {caches, files}, true, both, true},
            {"caches only", {caches}, true, direct, false},
            {"the Trash emptied", {PlanAction::deleteContents({FileURL("/h/.local/share/Trash")})}, true, direct, false},
            {"caches with the Trash off", {caches}, false, deleted, false},
            {"files with the Trash off", {files}, false, deleted, false},
        };
        for (const auto& c : cases) {
            const TableRow tableRow(c, cases);
            // Summarises which staged actions move to the Trash and which remove directly; both
            // confirm texts read from this.
            const StagedRemovals staged = stagedRemovals(c.staged);
            QCOMPARE(confirmNote(c.useTrash, false, staged).text, c.note);
            // Only when some staged files really go to the Trash does the explanation offer it as
            // the way back.
            QCOMPARE(confirmExplanation(c.useTrash, staged).starts_with("Files move to the Trash"),
                     c.explanationNamesTheTrashAsTheWayBack);
        }
        QCOMPARE(confirmExplanation(true, stagedRemovals({caches})),
                 std::string("These items are removed directly, not moved to the Trash: leaving them there would "
                             "not free any space."));
        // A caches-only removal with the Trash on gets the same orange warning tint as the
        // Trash-off note.
        QCOMPARE(confirmNote(true, false, stagedRemovals({caches})).tint, std::optional<NamedColor>(NamedColor::orange));
    }

    void theConfirmStepNamesWhereFilesGo() {
        // The second argument means an earlier cleaner is still busy. Its note replaces the mode
        // note whatever useTrash says, and it has no tint.
        QCOMPARE(confirmNote(true), (ConfirmNote{"Files go to the Trash", "trash", std::nullopt}));
        QCOMPARE(confirmNote(false),
                 (ConfirmNote{"Files are deleted immediately", "exclamationmark.triangle", NamedColor::orange}));
        // While an earlier cleaner is still at work, whatever the mode.
        for (bool useTrash : {true, false})
            QCOMPARE(confirmNote(useTrash, true),
                     (ConfirmNote{"An earlier cleanup is still finishing. Clean Now is ready when it ends.",
                                  "clock.arrow.circlepath", std::nullopt}));
        QVERIFY(confirmExplanation(true).starts_with("Files move to the Trash"));
        QCOMPARE(confirmExplanation(false),
                 std::string("These items are removed immediately and cannot be recovered. Turn on \u201CMove files "
                             "to Trash\u201D in Settings if you would rather keep a way back."));
        // The pending row has no size for zero or negative sums; a positive sum is scaled like the
        // title, so 3 × 0.5 shows "2 bytes".
        QCOMPARE(pendingRowSize(0, 1), std::optional<std::string>());
        QCOMPARE(pendingRowSize(-3, 1), std::optional<std::string>());
        QCOMPARE(pendingRowSize(3, 0.5), std::optional<std::string>("2 bytes"));
    }

    // An empty stage becomes "Starting…", and an invalid UTF-8 byte in a path becomes U+FFFD. The
    // percent line shows 0.425 as 42%, NaN as 0%, and clamps values above 1 (such as 7) to 100%.
    void theProgressLines() {
        QCOMPARE(progressStageLine(""), std::string("Starting\u2026"));
        QCOMPARE(progressStageLine("Preparing\u2026"), std::string("Preparing\u2026"));
        QCOMPARE(progressStageLine("Removing ~/bad\xff"), std::string("Removing ~/bad\uFFFD"));
        QCOMPARE(progressPercentLine(0.425), std::string("42% \u2014 this can take a while for large caches"));
        QCOMPARE(progressPercentLine(1), std::string("100% \u2014 this can take a while for large caches"));
        QCOMPARE(progressPercentLine(std::nan("")), std::string("0% \u2014 this can take a while for large caches"));
        QCOMPARE(progressPercentLine(7), std::string("100% \u2014 this can take a while for large caches"));
    }

    // Worked through the table: with the Trash, the headline is the trashed bytes until the
    // measured gain is positive, and then the gain. Deleted items show an item count until a
    // positive gain is measured, with the note moving from "measuring" to "measured".
    // needsAdministrator replaces the note. A mixed outcome names both counts, and an emptying
    // outcome always headlines the emptied bytes.
    void theHeadlineAndNoteTakeTheFirstRuleThatHolds() {
        const struct {
            const char* name;
            SummaryFacts facts;
            std::string headline;
            std::string note;
        } cases[] = {
            {"trash, before measuring", facts(outcome(2'000'000'000, 4), std::nullopt, true), "2 GB moved to the Trash",
             inTrash},
            {"trash, nothing gained", facts(outcome(2'000'000'000, 4), 0, true), "2 GB moved to the Trash", inTrash},
            {"trash, caches freed space", facts(outcome(2'000'000'000, 4), 300'000'000, true), "300 MB freed on disk",
             inTrash},
            {"deleted, before measuring", facts(outcome(2'000'000'000, 4), std::nullopt, false), "4 items removed",
             measuring},
            {"deleted, nothing gained", facts(outcome(2'000'000'000, 1), 0, false), "1 item removed", measured},
            {"deleted, measured", facts(outcome(2'000'000'000, 4), 1'900'000'000, false), "1.9 GB freed on disk",
             measured},
            {"administrator rights, trash", facts(outcome(0, 0, true), std::nullopt, true), "0 items removed", admin},
            {"administrator rights, deleted", facts(outcome(0, 0, true), 5, false), "5 bytes freed on disk", admin},
            {"no outcome", facts(std::nullopt, std::nullopt, false), "0 items removed", measuring},
            // The words follow what happened, not the Trash switch: caches are deleted with it on.
            {"caches deleted with the Trash on", facts(outcome(900'000, 1), std::nullopt, false), "1 item removed",
             measuring},
            {"both, before measuring", facts(split(2'000'000'000, 4, 1, 500'000'000), std::nullopt, false),
             "1 item moved to the Trash and 3 items removed", someInTrash},
            {"both, caches freed space", facts(split(2'000'000'000, 4, 3, 500'000'000), 1'500'000'000, false),
             "1.5 GB freed on disk", someInTrash},
            {"all to the Trash, some bytes", facts(split(2'000'000'000, 2, 2, 2'000'000'000), 0, false),
             "2 GB moved to the Trash", inTrash},
            // After "Empty Trash" the outcome is the emptying's, and the Trash note goes.
            {"emptied", facts(outcome(2'400'000'000, 9), 0, true, true), "2.4 GB freed by emptying the Trash", emptied},
            {"emptied after caches freed space", facts(outcome(2'400'000'000, 9), 300'000'000, true, true),
             "2.4 GB freed by emptying the Trash", emptied},
        };
        for (const auto& c : cases) {
            const TableRow tableRow(c, cases);
            // QVERIFY2 carries the row's name, so a failure says which rule broke.
            QVERIFY2(summaryHeadline(c.facts) == c.headline, c.name);
            QVERIFY2(summaryNote(c.facts) == c.note, c.name);
        }
    }

    // The scale applies only to the "Removed" tile (2 GB × 0.5 = 1 GB), never to the headline. A
    // "Freed on disk" tile appears first once freedOnDisk is set, and 0 shows as "Zero KB".
    void theTilesScaleOnlyWhatWasRemoved() {
        SummaryFacts f = facts(outcome(2'000'000'000, 4), std::nullopt, true);
        f.sizeScale = 0.5;
        // The headline keeps the unscaled bytes, the "Removed" tile is scaled.
        QCOMPARE(summaryHeadline(f), std::string("2 GB moved to the Trash"));
        QCOMPARE(summaryTiles(f), (std::vector<SummaryTile>{{"Removed", "1 GB"}, {"Free space now", "141.3 GB"}}));
        f.freedOnDisk = 0;
        QCOMPARE(summaryTiles(f), (std::vector<SummaryTile>{
                                      {"Freed on disk", "Zero KB"}, {"Removed", "1 GB"}, {"Free space now", "141.3 GB"}}));
        f.outcome.reset();
        // Index 1, because freedOnDisk is still 0 and its tile stays first. With no outcome,
        // "Removed" shows "Zero KB".
        QCOMPARE(summaryTiles(f)[1], (SummaryTile{"Removed", "Zero KB"}));
    }

    // After emptying, the "Removed" tile shows the emptied 2.4 GB unscaled despite the 0.5 scale.
    // It shows no "Freed on disk" tile even though freedOnDisk is 0.
    void afterEmptyingTheTilesTellWhatTheHeadlineTells() {
        // Everything went to the Trash, so the cleanup freed nothing on disk; then the Trash was emptied.
        SummaryFacts f = facts(outcome(2'400'000'000, 9), 0, true, true);
        f.sizeScale = 0.5;
        QCOMPARE(summaryHeadline(f), std::string("2.4 GB freed by emptying the Trash"));
        QCOMPARE(summaryTiles(f), (std::vector<SummaryTile>{{"Removed", "2.4 GB"}, {"Free space now", "141.3 GB"}}));
    }

    // There is no title without an outcome or without failures, and the count takes the singular
    // for 1. The listed failures keep the first 50 in order, and a truncated UTF-8 sequence at the
    // end becomes U+FFFD.
    void failuresAreCountedAndTheFirst50Listed() {
        QCOMPARE(failuresTitle(std::nullopt), std::optional<std::string>());
        QCOMPARE(failuresTitle(outcome(0, 0)), std::optional<std::string>());
        QCOMPARE(failuresTitle(outcome(0, 0, false, 1)), std::optional<std::string>("1 item could not be removed"));
        QCOMPARE(failuresTitle(outcome(0, 0, false, 120)), std::optional<std::string>("120 items could not be removed"));
        const std::vector<std::string> listed = listedFailures(outcome(0, 0, false, 120));
        QCOMPARE(listed.size(), size_t{50});
        QCOMPARE(listed.front(), std::string("~/Library/f0"));
        QCOMPARE(listed.back(), std::string("~/Library/f49"));
        CleanupOutcome bad;
        bad.failures = {"~/caf\xc3"};
        QCOMPARE(listedFailures(bad), std::vector<std::string>{"~/caf\uFFFD"});
    }

    // The line needs all three: a cleanup that moved to the Trash, a measured freedOnDisk, and
    // trashBytes above zero. Its value is not otherwise used, as the 5,000 row shows, and 1 byte
    // takes the singular.
    void theTrashLineOnlyAfterATrashCleanupWithBytesLeftOnceMeasured() {
        const struct {
            bool movedToTrash;
            std::optional<int64_t> freedOnDisk;  // set when the store measured the disk and the Trash again
            int64_t trashBytes;
            std::optional<std::string> line;
        } cases[] = {
            {true, 0, 2'000'000'000, "The Trash now holds 2 GB."},
            {true, 5'000, 1, "The Trash now holds 1 byte."},
            {true, 0, 0, std::nullopt},
            {false, 0, 2'000'000'000, std::nullopt},
            // Before the measurement the size is the one from before the cleanup.
            {true, std::nullopt, 2'000'000'000, std::nullopt},
        };
        for (const auto& c : cases) {
            const TableRow tableRow(c, cases);
            // The outcome stays the same in every row, because the line depends only on the three
            // fields the table varies.
            SummaryFacts f = facts(outcome(1, 1), c.freedOnDisk, c.movedToTrash);
            f.trashBytes = c.trashBytes;
            QCOMPARE(trashLine(f), c.line);
        }
    }
};

// The moc include must follow, because the Q_OBJECT class is declared in this .cpp file.
SPANWELL_UI_TEST(CleanupSheetLookTest)
#include "CleanupSheetLookTest.moc"
