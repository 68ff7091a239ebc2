/*
 * Checks the snapshots screen: snapshotRowLook's keep-or-removable rule by age, and
 * volumeCardLook's badge, tint, and used and free figures. It also checks a SnapshotsView built on
 * a harness's store, with its count, list texts, thin button, footnote and volume cards. Model
 * functions are checked against tables of cases. View tests apply a scan to the store, build the
 * view and call ShellHarness::deliver after each store change before reading the view again.
 */
#include <QLineEdit>
#include <QMenu>
#include <QTest>
#include <memory>

#include "app/ShellHarness.h"
#include "app/TableRow.h"
#include "app/TestRegistry.h"
#include "app/components/ActionButton.h"
#include "app/components/ToneLabel.h"
#include "screens/overview/SnapshotsLook.h"
#include "screens/overview/SnapshotsView.h"
#include "screens/overview/VolumeCard.h"

using namespace spanwell;
using namespace spanwell::testing;

namespace {

// 2024-03-05 15:42 in New York.
const Date now = Date::fromUnix(1709671320.0);

// Builds an ext4 volume under /media named by its name; the URL takes the name before the name is
// moved into the struct.
VolumeInfo volume(std::string name, int64_t total, int64_t free, bool internal, bool boot) {
    VolumeInfo v;
    v.url = FileURL("/media/" + name);
    v.name = std::move(name);
    v.total = total;
    v.free = free;
    v.format = "ext4";
    v.isInternal = internal;
    v.isBoot = boot;
    return v;
}

}  // namespace

class SnapshotsTest : public QObject {
    Q_OBJECT
private slots:
    // A snapshot stays recent while its age is below 86,400 seconds: at 86,399 it is kept, at
    // 86,400 it is removable. A date after now gives a negative age and still counts as recent.
    void aSnapshotIsKeptForExactlyADay() {
        const struct {
            const char* name;
            double age;
            bool recent;
            const char* pill;
            NamedColor tint;
        } cases[] = {
            {"an hour old", 3'600, true, "Keep", NamedColor::green},
            {"a second short of a day", 86'399, true, "Keep", NamedColor::green},
            {"exactly a day", 86'400, false, "Removable", NamedColor::accent},
            {"a week", 7 * 86'400, false, "Removable", NamedColor::accent},
            {"dated ahead of the clock", -600, true, "Keep", NamedColor::green},
        };
        for (const auto& c : cases) {
            const TableRow tableRow(c, cases);
            // Age becomes a date as now minus age, so the -600 case dates the snapshot ten minutes
            // after now.
            const SnapshotRowLook look = snapshotRowLook({"snap", now.adding(-c.age)}, now);
            QVERIFY2(look.recent == c.recent, c.name);
            QVERIFY2(look.pill == c.pill, c.name);
            QVERIFY2(look.pillTint == c.tint, c.name);
        }
    }

    // Boot volumes read "Boot" at any fill, accent at 60 % used and red at 95 %. Other internal
    // volumes read "Critical" in red only above 90 %, so exactly 90 % stays "Internal". External
    // volumes read "Mounted" in green. Root: 1,000 GB total with 400 GB free gives 600 GB used, a
    // fraction of 0.6. Stick: 4 GB used of 64 GB gives 4/64 = 0.0625. A zero total gives fraction
    // 0, and free above total gives zero used while 5,000 free bytes show as "5 KB".
    void aVolumeCardsBadgeTintAndFigures() {
        const struct {
            const char* name;
            VolumeInfo volume;
            const char* badge;
            NamedColor tint;
            double fraction;
            const char* used;
            const char* free;
        } cases[] = {
            {"the boot volume", volume("root", 1'000'000'000'000, 400'000'000'000, true, true), "Boot",
             NamedColor::accent, 0.6, "600 GB used", "400 GB free"},
            {"the boot volume at 95 %", volume("root", 1'000'000'000'000, 50'000'000'000, true, true), "Boot",
             NamedColor::red, 0.95, "950 GB used", "50 GB free"},
            {"an internal volume above 90 %", volume("data", 100'000'000'000, 9'000'000'000, true, false),
             "Critical", NamedColor::red, 0.91, "91 GB used", "9 GB free"},
            {"an internal volume at exactly 90 %", volume("data", 100'000'000'000, 10'000'000'000, true, false),
             "Internal", NamedColor::secondary, 0.9, "90 GB used", "10 GB free"},
            {"an external volume", volume("stick", 64'000'000'000, 60'000'000'000, false, false), "Mounted",
             NamedColor::green, 0.0625, "4 GB used", "60 GB free"},
            {"no size known", volume("odd", 0, 0, false, false), "Mounted", NamedColor::green, 0, "Zero KB used",
             "Zero KB free"},
            {"free above total", volume("odd", 1'000, 5'000, true, false), "Internal", NamedColor::secondary, 0,
             "Zero KB used", "5 KB free"},
        };
        for (const auto& c : cases) {
            const TableRow tableRow(c, cases);
            const VolumeCardLook look = volumeCardLook(c.volume);
            QVERIFY2(look.badge == c.badge, c.name);
            QVERIFY2(look.tint == c.tint, c.name);
            // The fraction is a double, so it is compared within 1e-12 rather than exactly.
            QVERIFY2(std::abs(look.usedFraction - c.fraction) < 1e-12, c.name);
            QVERIFY2(look.usedText == c.used, c.name);
            QVERIFY2(look.freeText == c.free, c.name);
        }
    }

    // With no snapshots the count reads "0", the thin button is disabled, and the list shows the
    // none-kept message rather than the no-match one, even with a search set.
    void withoutSnapshotsTheListSaysSoWhateverTheSearch() {
        ShellHarness harness;
        ScanResult scan = harness.result(3);
        scan.volumes = {volume("root", 1'000, 500, true, true), volume("stick", 1'000, 20, false, false)};
        harness.store().applyScan(std::move(scan), false);
        harness.store().searchText.set("anything");
        SnapshotsView view(harness.context());
        QCOMPARE(view.countText(), QStringLiteral("0"));
        QVERIFY(!view.thinButton()->isEnabled());
        QCOMPARE(view.listTexts(),
                 QStringList{QStringLiteral("No local snapshots. This system keeps none that Spanwell can manage.")});
        // The search does not filter the volumes.
        QCOMPARE(view.volumeCards().size(), 2);
        // Cards keep the scan's volume order, so the stick is the second card.
        QCOMPARE(view.volumeCards()[1]->volume().name, std::string("stick"));
    }

    // Dates here are relative to the real clock, not the fixed now. The count counts every
    // snapshot: a search matching nothing turns the list into the no-match message but leaves the
    // count at "2" and the thin button enabled.
    void theSearchFiltersTheRowsButNotTheCount() {
        ShellHarness harness;
        ScanResult scan = harness.result(3);
        const Date today = Date::now();
        scan.snapshots = {{"backup-2024-03-01-101500", today.adding(-4 * 86'400)},
                          {"backup-2024-03-05-081500", today.adding(-3600)}};
        harness.store().applyScan(std::move(scan), false);
        SnapshotsView view(harness.context());
        QCOMPARE(view.countText(), QStringLiteral("2"));
        QCOMPARE(view.listTexts(),
                 (QStringList{QStringLiteral("backup-2024-03-01-101500"), QStringLiteral("backup-2024-03-05-081500")}));

        // The toolbar's search is the store's one search text.
        harness.store().searchText.set("03-05");
        ShellHarness::deliver();
        // "03-05" occurs in only one name, so one row is left.
        QCOMPARE(view.listTexts(), QStringList{QStringLiteral("backup-2024-03-05-081500")});

        harness.store().searchText.set("nothing like it");
        ShellHarness::deliver();
        QCOMPARE(view.listTexts(), QStringList{QStringLiteral("No snapshot matches the search.")});
        QCOMPARE(view.countText(), QStringLiteral("2"));
        QVERIFY(view.thinButton()->isEnabled());

        // Blanks alone search for nothing.
        harness.store().searchText.set("  \t ");
        // A search of only spaces and a tab filters nothing, so both rows come back.
        ShellHarness::deliver();
        QCOMPARE(view.listTexts().size(), 2);

        // Thinning goes through the cleanup sheet, whatever the search.
        harness.store().screen.set(Screen::snapshots);
        harness.store().searchText.set("03-05");
        // With the screen on snapshots and the list narrowed to one row, the click still sets a
        // cleanup phase on the store.
        view.thinButton()->click();
        QVERIFY(harness.store().cleanupPhase.get().has_value());
    }

    // The note shows only when thinningFootnote(true) applies, which the view decides from the
    // tools the store's ports provide.
    void theNoteOnThinningShowsOnlyWhereSnapshotsCanBeThinned() {
        QCOMPARE(thinningFootnote(false), std::nullopt);
        QCOMPARE(thinningFootnote(true),
                 std::optional<std::string>(
                     "Thinning may ask for administrator rights. The freed space appears shortly after."));
        {
            ShellHarness harness;  // this system: nothing to thin
            SnapshotsView view(harness.context());
            // There is no footnote, and no label anywhere in the view starts with "Thinning".
            QVERIFY(!view.footnote());
            for (ToneLabel* label : view.findChildren<ToneLabel*>())
                QVERIFY2(!label->text().startsWith(QStringLiteral("Thinning")), qPrintable(label->text()));
        }
        // Giving the tmutil tool a path is enough for the view to offer the footnote.
        const std::function<void(StorePorts&)> withSnapshotTool = [](StorePorts& ports) {
            ports.layout.tools.tmutil = "/nonexistent/snapshot-tool";  // never run here
        };
        ShellHarness harness(withSnapshotTool);
        SnapshotsView view(harness.context());
        QVERIFY(view.footnote());
        // The view shows exactly the text that thinningFootnote(true) returns.
        QCOMPARE(view.footnote()->text(), QString::fromStdString(*thinningFootnote(true)));
    }

    void aVolumeCardShowsItsVolumeInTheFileManager() {
        ShellHarness harness;
        ScanResult scan = harness.result(3);
        scan.volumes = {volume("stick", 1'000, 20, false, false)};
        harness.store().applyScan(std::move(scan), false);
        SnapshotsView view(harness.context());
        // QList::value gives null rather than reading past the end if no card was built, so the
        // QVERIFY below fails cleanly.
        VolumeCard* card = view.volumeCards().value(0);
        QVERIFY(card);
        // The context menu's one entry, in the Linux wording.
        std::unique_ptr<QMenu> menu(card->makeContextMenu());
        QCOMPARE(menu->actions().size(), 1);
        QCOMPARE(menu->actions()[0]->text(), QStringLiteral("Show in File Manager"));
        menu->actions()[0]->trigger();
        // Triggering the entry asks the harness's revealer to show the volume's path, recorded as
        // "/media/stick".
        QCOMPARE(harness.desktop.revealer->revealed, std::vector<std::string>{"/media/stick"});
    }
};

SPANWELL_UI_TEST(SnapshotsTest)
#include "SnapshotsTest.moc"
