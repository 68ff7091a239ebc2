/*
 * Exercises the large-files screen: its table model, its sorted proxy, the age picker, the
 * selection and footnote bars, the no-matches overlay and revealing a file. Helpers build
 * LargeFile entries dated a whole number of months back, apply a scan holding them and switch to
 * the large-files screen, and read file names in the proxy's current order. Each test changes the
 * store, delivers, then reads rows through sortedRows, so checks see the filtered and sorted order
 * shown to the user rather than the store's order.
 */
#include <QAbstractItemModelTester>
#include <QDateTime>
#include <QHeaderView>
#include <QMenu>
#include <QTableView>
#include <QTest>

#include "app/ShellHarness.h"
#include "app/TableRow.h"
#include "app/TestRegistry.h"
#include "app/components/ActionButton.h"
#include "app/components/NoMatches.h"
#include "app/components/SegmentedControl.h"
#include "model/Formatters.h"
#include "screens/cleanup/large/FootnoteBar.h"
#include "screens/cleanup/large/LargeFilesLook.h"
#include "screens/cleanup/large/LargeFilesTableModel.h"
#include "screens/cleanup/large/LargeFilesView.h"
#include "app/components/lists/ListRoles.h"
#include "app/components/lists/SelectionBar.h"
#include "app/components/lists/StableSortProxy.h"

using namespace spanwell;
using namespace spanwell::testing;

namespace {

// A moment `months` calendar months and a day before now: that many whole months ago.
Date monthsAgo(int months) {
    // Going one extra day back puts the date just past the month boundary. For example, 3 gives
    // three months and a day, which a whole-month count reads as 3 on any day the test runs.
    return Date::fromUnix(
        static_cast<double>(QDateTime::currentDateTime().addMonths(-months).addDays(-1).toSecsSinceEpoch()));
}

// All entries default to the same kind, so only an entry given another kind, such as "ZIP",
// changes a sort by kind.
LargeFile largeFile(const std::string& path, int64_t bytes, int months, std::string kind = "Disk image") {
    return {FileURL(path), bytes, monthsAgo(months), std::move(kind)};
}

// The store's home with a scan of `files`, on the large-files screen.
void show(ShellHarness& harness, std::vector<LargeFile> files) {
    // applyScan happens before the screen switch, so the screen opens with the files already in
    // the store.
    ScanResult scan = harness.result(1);
    scan.largeFiles = std::move(files);
    harness.store().applyScan(std::move(scan), false);
    harness.store().screen.set(Screen::largeFiles);
}

// Reads the file column's display text row by row in the proxy's order, which is the order on
// screen.
QStringList shownNames(const LargeFilesView& view) {
    QStringList names;
    const StableSortProxy& rows = *view.sortedRows();
    for (int row = 0; row < rows.rowCount(); ++row)
        names << rows.index(row, LargeFilesTableModel::fileColumn).data().toString();
    return names;
}

}  // namespace

class LargeFilesTest : public QObject {
    Q_OBJECT
private slots:
    // All six files have the same size, so the default size sort leaves them in store order and
    // each list below is in age order.
    void theAgeFilterCountsWholeMonthsAndAYearShowsRed() {
        ShellHarness harness;
        const std::string h = harness.home();
        show(harness, {largeFile(h + "/m2.iso", 300'000'000, 2), largeFile(h + "/m3.iso", 300'000'000, 3),
                       largeFile(h + "/m5.iso", 300'000'000, 5), largeFile(h + "/m6.iso", 300'000'000, 6),
                       largeFile(h + "/m11.iso", 300'000'000, 11), largeFile(h + "/m12.iso", 300'000'000, 12)});
        // Each filter keeps files at or past its boundary: three months drops only m2, six months
        // keeps m6 and older, one year keeps only m12.
        const struct {
            AgeFilter filter;
            QStringList names;
        } cases[] = {
            {AgeFilter::threeMonths, {"m3.iso", "m5.iso", "m6.iso", "m11.iso", "m12.iso"}},
            {AgeFilter::sixMonths, {"m6.iso", "m11.iso", "m12.iso"}},
            {AgeFilter::oneYear, {"m12.iso"}},
            {AgeFilter::any, {"m2.iso", "m3.iso", "m5.iso", "m6.iso", "m11.iso", "m12.iso"}},
        };
        LargeFilesView view(harness.context());
        for (const auto& c : cases) {
            const TableRow tableRow(c, cases);
            harness.store().ageFilter.set(c.filter);
            ShellHarness::deliver();
            QCOMPARE(shownNames(view), c.names);
            // The picker's index equals the enum's value, so the enum order must match the order
            // of the picker's segments.
            QCOMPARE(view.agePicker()->currentIndex(), static_cast<int>(c.filter));
        }
        // Ages: red from twelve whole months, the secondary tone below.
        const StableSortProxy& rows = *view.sortedRows();
        // Only m12 has a tint, because eleven whole months is still under a year; its label reads
        // "1 year" rather than "12 months".
        for (int row = 0; row < rows.rowCount(); ++row) {
            const QModelIndex age = rows.index(row, LargeFilesTableModel::lastOpenedColumn);
            const bool red = age.data(tintRole).isValid();
            const QString name = rows.index(row, LargeFilesTableModel::fileColumn).data().toString();
            QCOMPARE(red, name == "m12.iso");
            if (name == "m11.iso") QCOMPARE(age.data().toString(), QStringLiteral("11 months"));
            if (name == "m12.iso") QCOMPARE(age.data().toString(), QStringLiteral("1 year"));
            if (name == "m2.iso") QCOMPARE(age.data().toString(), QStringLiteral("2 months"));
        }
    }

    // Building the view must leave the store's filter alone: its default, sixMonths, shows at
    // index 1, and no events are recorded.
    void thePickerWritesTheStoresFilterAndBuildingWritesNothing() {
        ShellHarness harness;
        show(harness, {});
        // Draining here drops the events caused by show, so the later empty check sees only what
        // building the view records.
        harness.takeEvents();
        LargeFilesView view(harness.context());
        ShellHarness::deliver();
        QCOMPARE(harness.store().ageFilter.get(), AgeFilter::sixMonths);
        QCOMPARE(view.agePicker()->currentIndex(), 1);
        QCOMPARE(view.agePicker()->labels(), (QStringList{"3 months", "6 months", "1 year", "Any age"}));
        QVERIFY(harness.takeEvents().empty());
        // A click at seven eighths of the width lands in the middle of the last quarter of the
        // picker, and the test expects it to choose AgeFilter::any.
        QTest::mouseClick(view.agePicker(), Qt::LeftButton, {},
                          QPoint(view.agePicker()->width() * 7 / 8, view.agePicker()->height() / 2));
        QCOMPARE(harness.store().ageFilter.get(), AgeFilter::any);
    }

    // Size descending is the default. a.iso (900 MB) comes first, b.iso and c.iso tie at 400 MB in
    // store order, and d.iso (250 MB) is last.
    void sizeDescendingIsStableAndAFreshScreenStartsThereAgain() {
        ShellHarness harness;
        const std::string h = harness.home();
        show(harness, {largeFile(h + "/b.iso", 400'000'000, 7), largeFile(h + "/a.iso", 900'000'000, 7),
                       largeFile(h + "/c.iso", 400'000'000, 7), largeFile(h + "/d.iso", 250'000'000, 7, "ZIP")});
        {
            LargeFilesView view(harness.context());
            QCOMPARE(shownNames(view), (QStringList{"a.iso", "b.iso", "c.iso", "d.iso"}));
            QHeaderView* header = view.table()->horizontalHeader();
            QCOMPARE(header->sortIndicatorSection(), int(LargeFilesTableModel::sizeColumn));
            QCOMPARE(header->sortIndicatorOrder(), Qt::DescendingOrder);

            // By name, then by kind (ties in the store's order); the check boxes do not sort.
            view.table()->sortByColumn(LargeFilesTableModel::fileColumn, Qt::AscendingOrder);
            // Sorting by name gives a truly alphabetical list here, since the store's order is b,
            // a, c, d.
            QCOMPARE(shownNames(view), (QStringList{"a.iso", "b.iso", "c.iso", "d.iso"}));
            view.table()->sortByColumn(LargeFilesTableModel::fileColumn, Qt::DescendingOrder);
            QCOMPARE(shownNames(view), (QStringList{"d.iso", "c.iso", "b.iso", "a.iso"}));
            view.table()->sortByColumn(LargeFilesTableModel::kindColumn, Qt::DescendingOrder);
            // "ZIP" sorts after "Disk image", so d.iso leads when the kind is descending. The
            // three disk images then follow the store's order b, a, c, not the d, c, b, a order
            // shown just before.
            QCOMPARE(shownNames(view), (QStringList{"d.iso", "b.iso", "a.iso", "c.iso"}));
            header->setSortIndicator(LargeFilesTableModel::tickColumn, Qt::AscendingOrder);
            // The indicator refuses the tick column and stays on the kind column, and the rows do
            // not move.
            QCOMPARE(header->sortIndicatorSection(), int(LargeFilesTableModel::kindColumn));
            QCOMPARE(shownNames(view), (QStringList{"d.iso", "b.iso", "a.iso", "c.iso"}));

            // The sort holds when the store's list changes.
            harness.store().ageFilter.set(AgeFilter::any);
            ShellHarness::deliver();
            // All files are seven months old, so widening the filter keeps the same rows, and the
            // chosen sort survives the model's update.
            QCOMPARE(shownNames(view), (QStringList{"d.iso", "b.iso", "a.iso", "c.iso"}));
        }
        // A view built afresh starts at size descending again, so the sort is kept per view and
        // not in the store.
        LargeFilesView fresh(harness.context());
        QCOMPARE(shownNames(fresh), (QStringList{"a.iso", "b.iso", "c.iso", "d.iso"}));
    }

    // The model is tested directly, without a view, and QAbstractItemModelTester checks that its
    // signals and indexes stay consistent during every change.
    void aCheckBoxTogglesTheStoresTickWhateverItIsHanded() {
        ShellHarness harness;
        const std::string h = harness.home();
        show(harness, {largeFile(h + "/a.iso", 900'000'000, 7), largeFile(h + "/b.iso", 400'000'000, 7)});
        LargeFilesTableModel table(harness.store());
        QAbstractItemModelTester tester(&table, QAbstractItemModelTester::FailureReportingMode::QtTest);
        const QModelIndex a = table.index(0, LargeFilesTableModel::tickColumn);
        QCOMPARE(a.data(Qt::CheckStateRole).toInt(), int(Qt::Unchecked));
        QVERIFY(a.flags().testFlag(Qt::ItemIsUserCheckable));
        QVERIFY(!table.index(0, LargeFilesTableModel::fileColumn).flags().testFlag(Qt::ItemIsUserCheckable));
        // The tick cell gives an accessible label naming its file.
        QCOMPARE(a.data(Qt::AccessibleTextRole).toString(), QStringLiteral("Select a.iso"));
        // Handed "unchecked" while off, it still ticks; handed "checked" while on, it unticks.
        const struct {
            QVariant handed;
            bool ticked;
        } steps[] = {{int(Qt::Unchecked), true}, {int(Qt::Checked), false}, {QVariant(), true}, {int(Qt::Unchecked), false}};
        // Whatever value is handed in, setData flips the tick: Unchecked ticks, Checked unticks,
        // an empty QVariant ticks, and Unchecked then unticks. The store and the cell's check
        // state follow each flip.
        for (const auto& step : steps) {
            const TableRow tableRow(step, steps);
            QVERIFY(table.setData(a, step.handed, Qt::CheckStateRole));
            QCOMPARE(harness.store().selectedLargeFiles->contains(FileURL(h + "/a.iso")), step.ticked);
            QCOMPARE(a.data(Qt::CheckStateRole).toInt(), int(step.ticked ? Qt::Checked : Qt::Unchecked));
        }
        // Only the tick column accepts a check state, so setData on the size column returns false,
        // and no file is left ticked.
        QVERIFY(!table.setData(table.index(0, LargeFilesTableModel::sizeColumn), int(Qt::Checked), Qt::CheckStateRole));
        QVERIFY(harness.store().selectedLargeFiles->empty());
    }

    // The focus ring marks a whole row: Space ticks and unticks it from any of its cells.
    void spaceTicksTheFocusedRow() {
        // The view is shown and exposed so that the key clicks reach a live table.
        ShellHarness harness;
        const std::string h = harness.home();
        show(harness, {largeFile(h + "/a.iso", 900'000'000, 7), largeFile(h + "/b.iso", 400'000'000, 7)});
        OstrelStore& store = harness.store();
        LargeFilesView view(harness.context());
        view.resize(1000, 600);
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        QTableView& table = *view.table();
        table.setFocus();
        const int columns[] = {LargeFilesTableModel::fileColumn, LargeFilesTableModel::kindColumn,
                               LargeFilesTableModel::tickColumn};
        for (const int& column : columns) {
            const TableRow tableRow(column, columns);
            // Row 1 in sorted order is b.iso, the smaller file, and the test moves focus to it in
            // each of three columns in turn.
            table.setCurrentIndex(view.sortedRows()->index(1, column));
            QTest::keyClick(&table, Qt::Key_Space);
            QCOMPARE(store.selectedLargeFiles.get(), (std::unordered_set<FileURL>{FileURL(h + "/b.iso")}));
            QTest::keyClick(&table, Qt::Key_Space);
            QVERIFY(store.selectedLargeFiles->empty());
        }
    }

    // The summary counts every ticked file and its bytes, including files hidden by the search or
    // the age filter, and its action stages all of them.
    void theSelectionBarCountsHiddenTicksAndStagesThem() {
        ShellHarness harness;
        const std::string h = harness.home();
        show(harness, {largeFile(h + "/Videos/a.mkv", 900'000'000, 7), largeFile(h + "/Videos/b.mkv", 400'000'000, 7),
                       largeFile(h + "/old.iso", 300'000'000, 2)});
        OstrelStore& store = harness.store();
        LargeFilesView view(harness.context());
        view.resize(1000, 600);
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        SelectionBar& bar = *view.selectionBar();
        // With nothing ticked, the summary reads zero and the button is disabled.
        QCOMPARE(bar.summary(), QString::fromStdString("0 selected \u00B7 " + formatBytes(0)));
        QCOMPARE(bar.actionTitle(), QStringLiteral("Move to Trash"));
        QVERIFY(!bar.actionButton()->isEnabled());

        // A click on the first row's check box (largest first: a.mkv).
        QTableView& table = *view.table();
        // Row 0 in size order is a.mkv, the largest file; the click lands in the centre of its
        // tick cell.
        const QRect box = table.visualRect(view.sortedRows()->index(0, LargeFilesTableModel::tickColumn));
        QTest::mouseClick(table.viewport(), Qt::LeftButton, {}, box.center());
        // The store changes as soon as the click lands, but the bar only catches up after
        // delivery.
        QCOMPARE(store.selectedLargeFiles.get(), (std::unordered_set<FileURL>{FileURL(h + "/Videos/a.mkv")}));
        ShellHarness::deliver();
        QCOMPARE(bar.summary(), QString::fromStdString("1 selected \u00B7 " + formatBytes(900'000'000)));
        QVERIFY(bar.actionButton()->isEnabled());

        // Hidden by the search (the folder written with "~" finds only what lies in it) and by the age
        // filter, ticks still count.
        store.selectedLargeFiles.set({FileURL(h + "/Videos/a.mkv"), FileURL(h + "/old.iso")});
        // old.iso is two months old and already hidden by the default six-month filter; a search
        // of "~/Videos" keeps only files inside that folder.
        store.searchText.set("~/Videos");
        ShellHarness::deliver();
        QCOMPARE(shownNames(view), (QStringList{"a.mkv", "b.mkv"}));
        store.searchText.set("b.mkv");
        ShellHarness::deliver();
        QCOMPARE(shownNames(view), QStringList{"b.mkv"});
        // With only b.mkv shown, the bar still counts both ticks: 900'000'000 + 300'000'000 =
        // 1'200'000'000 bytes.
        QCOMPARE(bar.summary(), QString::fromStdString("2 selected \u00B7 " + formatBytes(1'200'000'000)));

        QTest::mouseClick(bar.actionButton(), Qt::LeftButton);
        QStringList staged;
        for (const PendingSummaryRow& row : store.pendingSummary.get()) staged << QString::fromStdString(row.name);
        // Sorting the names makes the check independent of the staging order; b.mkv is not staged
        // because it was never ticked.
        staged.sort();
        QCOMPARE(staged, (QStringList{"a.mkv", "old.iso"}));
    }

    // The overlay exists only while the proxy has no rows; it then covers the screen's centre
    // while both bars stay visible.
    void anEmptyListShowsNoMatchesOverTheBars() {
        ShellHarness harness;
        const std::string h = harness.home();
        show(harness, {largeFile(h + "/a.iso", 900'000'000, 7)});
        OstrelStore& store = harness.store();
        LargeFilesView view(harness.context());
        view.resize(1000, 600);
        view.show();
        QVERIFY(!view.noMatches());

        const struct {
            const char* name;
            std::string search;
            AgeFilter filter;
            bool empty, searching;
        } cases[] = {
            {"a search of spaces is no search", "  \t ", AgeFilter::sixMonths, false, false},
            {"the filter excludes every file", "", AgeFilter::oneYear, true, false},
            {"blanks around a search that finds nothing", " zzz ", AgeFilter::any, true, true},
            {"a search that finds the file", "A.ISO", AgeFilter::any, false, false},
        };
        // A search of blanks counts as no search; blanks around " zzz " are trimmed, but it is
        // still a search that finds nothing; "A.ISO" matches a.iso regardless of case. The
        // seven-month file falls outside the one-year filter.
        for (const auto& c : cases) {
            const TableRow tableRow(c, cases);
            store.searchText.set(c.search);
            store.ageFilter.set(c.filter);
            ShellHarness::deliver();
            QVERIFY2(bool(view.noMatches()) == c.empty, c.name);
            QVERIFY2(view.sortedRows()->rowCount() == (c.empty ? 0 : 1), c.name);
            if (c.empty) {
                // The overlay's title depends on whether a search was typed, as noMatchesContent
                // gives it.
                QVERIFY2(view.noMatches()->title() == QString::fromStdString(noMatchesContent(c.searching).title), c.name);
                // Centred over the whole screen; the bars stay.
                QVERIFY2(view.noMatches()->geometry().center().y() - view.rect().center().y() <= 1, c.name);
                QVERIFY2(view.selectionBar()->isVisible() && view.footnoteBar()->isVisible(), c.name);
            }
        }

        // An empty scan.
        show(harness, {});
        // The last case left the search at "A.ISO" with any age, so here the emptiness comes from
        // the scan holding no files.
        ShellHarness::deliver();
        QVERIFY(view.noMatches());
    }

    // Revealing goes through the desktop revealer, which records each path it is asked to show.
    void aDoubleClickOrTheMenuRevealsTheRowsFile() {
        ShellHarness harness;
        const std::string h = harness.home();
        show(harness, {largeFile(h + "/small.iso", 300'000'000, 7), largeFile(h + "/big.iso", 900'000'000, 7)});
        LargeFilesView view(harness.context());
        view.resize(1000, 600);
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        QTableView& table = *view.table();
        // Row 1 in size order is small.iso, which is the store's first entry.
        const QRect second = table.visualRect(view.sortedRows()->index(1, LargeFilesTableModel::fileColumn));
        // A double click: the first click, then the second one's press, double click and release.
        QTest::mouseClick(table.viewport(), Qt::LeftButton, {}, second.center());
        // mouseDClick sends only the second click's events, so a full double click needs the
        // mouseClick before it.
        QTest::mouseDClick(table.viewport(), Qt::LeftButton, {}, second.center());
        QCOMPARE(harness.desktop.revealer->revealed, (std::vector<std::string>{h + "/small.iso"}));

        // Row -1 gives a menu with one disabled entry, and triggering it anyway reveals nothing,
        // as the final list shows.
        std::unique_ptr<QMenu> outside(view.makeRowMenu(-1, nullptr));
        QCOMPARE(outside->actions().size(), 1);
        QCOMPARE(outside->actions().front()->text(), QStringLiteral("Show in File Manager"));
        QVERIFY(!outside->actions().front()->isEnabled());
        outside->actions().front()->trigger();
        // makeRowMenu takes a row in the sorted order, so row 0 reveals big.iso, not small.iso.
        std::unique_ptr<QMenu> onRow(view.makeRowMenu(0, nullptr));
        onRow->actions().front()->trigger();
        QCOMPARE(harness.desktop.revealer->revealed, (std::vector<std::string>{h + "/small.iso", h + "/big.iso"}));
    }

    // The footnote includes the 200'000'000-byte threshold formatted by formatBytes, and the
    // view's footnote bar shows the same text.
    void theFootnoteAndTheColumnsSayWhatTheListShows() {
        QCOMPARE(largeFilesFootnote(),
                 "Files of " + formatBytes(200'000'000) +
                     " or more found during the scan, ranked by size. Double-click to show it in the file manager.");
        ShellHarness harness;
        // The name holds a newline, and the file is 30 months old.
        show(harness, {largeFile("/data/films/a\nb.mkv", 900'000'000, 30, "Matroska video")});
        LargeFilesView view(harness.context());
        QCOMPARE(view.footnoteBar()->text(), QString::fromStdString(largeFilesFootnote()));
        // The tick column has an empty title, while the other four columns are File, Size, Last
        // opened and Kind.
        const LargeFilesTableModel& table = *view.tableModel();
        QStringList titles;
        for (int column = 0; column < table.columnCount(); ++column)
            titles << table.headerData(column, Qt::Horizontal).toString();
        QCOMPARE(titles, (QStringList{"", "File", "Size", "Last opened", "Kind"}));
        // The file cell's subtitle is the parent folder.
        QCOMPARE(table.index(0, LargeFilesTableModel::fileColumn).data(subtitleRole).toString(), QStringLiteral("/data/films"));
        QCOMPARE(table.index(0, LargeFilesTableModel::sizeColumn).data().toString(), QString::fromStdString(formatBytes(900'000'000)));
        // The size shows formatted text, but it sorts by the raw byte count.
        QCOMPARE(table.index(0, LargeFilesTableModel::sizeColumn).data(sortValueRole).toLongLong(), 900'000'000);
        // Thirty whole months read as "2 years".
        QCOMPARE(table.index(0, LargeFilesTableModel::lastOpenedColumn).data().toString(), QStringLiteral("2 years"));
        QCOMPARE(table.index(0, LargeFilesTableModel::kindColumn).data().toString(), QStringLiteral("Matroska video"));
        // This tester watches the proxy while the view is later resized and shown.
        QAbstractItemModelTester tester(view.sortedRows(), QAbstractItemModelTester::FailureReportingMode::QtTest);
        // Painting a name holding a newline.
        view.resize(900, 400);
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        // grab paints the whole view, so the test passes only if drawing the multi-line name
        // completes.
        view.grab();
    }
};

SPANWELL_UI_TEST(LargeFilesTest)
#include "LargeFilesTest.moc"
