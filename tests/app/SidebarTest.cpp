/*
 * Checks the sidebar from its model helpers up to its widget: the badge text of every screen, the
 * status line and its dot, the row look of each screen, and the SidebarView built on a harness's
 * store. Each test makes its own ShellHarness, puts a scan result into the store with applyScan,
 * then reads back through badgeText, statusText, statusDotColor and sidebarRowLook, or through the
 * view. Store changes reach a view only after ShellHarness::deliver, so view checks that follow a
 * change come after that call.
 */
#include <QListWidget>
#include <QTest>

#include "app/style/Appearance.h"
#include "app/ShellHarness.h"
#include "app/SidebarLook.h"
#include "app/SidebarView.h"
#include "app/TableRow.h"
#include "app/TestRegistry.h"
#include "app/components/StatusDot.h"
#include "app/components/ToneLabel.h"
#include "model/RawValueEnum.h"

using namespace spanwell;
using namespace spanwell::testing;

namespace {

const Date now = Date::fromUnix(1709671320.0);  // 2024-03-05 15:42 in New York

// The two copies sit under different folders, and only the first carries the true flag. Id and
// name are the same string, so a search for one group's id picks out that group alone.
DuplicateGroup group(std::string id) {
    DuplicateGroup g;
    g.id = id;
    g.name = id;
    g.eachBytes = 10;
    g.copies = {{FileURL("/a/" + id), Date{}, true}, {FileURL("/b/" + id), Date{}, false}};
    return g;
}

// The URL is built from name before name is moved into the struct; swapping those two steps would
// build the URL from a moved-from string.
InstalledApp app(std::string name, std::optional<Date> lastOpened) {
    InstalledApp a;
    a.url = FileURL("/home/u/Applications/" + name);
    a.name = std::move(name);
    a.lastOpened = lastOpened;
    return a;
}

// The badges of every screen, in screen order, joined by "|".
std::string badges(const OstrelStore& store) {
    // The bar goes before every screen but the dashboard, which comes first, so nine screens give
    // eight bars and a result with no badges reads "||||||||".
    std::string all;
    for (Screen screen : allCases<Screen>()) {
        if (screen != Screen::dashboard) all += "|";
        all += badgeText(screen, store, now);
    }
    return all;
}

}  // namespace

class SidebarTest : public QObject {
    Q_OBJECT
private slots:
    // Each case gets a fresh harness and scan and fills them. It then checks that no badge shows
    // before any result, applies the scan and compares the badges of all nine screens in one
    // string.
    void badgesCountWhatTheScanFound() {
        struct Case {
            const char* name;
            std::function<void(ShellHarness&, ScanResult&)> fill;
            std::string badges;  // dashboard|report|browse|large|duplicates|temporary|apps|snapshots|ssd
        };
        const Case cases[] = {
            {"an empty scan", [](ShellHarness&, ScanResult&) {}, "||||||||"},
            {"counts in plain digits",
             [](ShellHarness& h, ScanResult& scan) {
                 // 1234 rows must read "1234", with no digit grouping.
                 for (int i = 0; i < 1234; ++i)
                     scan.largeFiles.push_back({FileURL("/f" + std::to_string(i)), 1, now, "File"});
                 for (int i = 0; i < 2; ++i) scan.snapshots.push_back({"s" + std::to_string(i), now});
                 // The duplicate groups go into the store, not the scan, and still stay hidden
                 // until applyScan. The badge counts the three groups, not their six copies.
                 h.store().duplicates.set({group("a"), group("b"), group("c")});
             },
             "|||1234|3|||2|"},
            {"unused applications only",
             [](ShellHarness&, ScanResult& scan) {
                 // Never opened and opened 400 days ago both count as unused; opened 10 days ago
                 // does not, so the apps badge reads 2.
                 scan.apps = {app("Never", std::nullopt), app("Old", now.adding(-86'400.0 * 400)),
                              app("Recent", now.adding(-86'400.0 * 10))};
             },
             "||||||2||"},
            {"temporary bytes, scaled",
             [](ShellHarness&, ScanResult& scan) {
                 // 1,000,000 + 500,000 = 1,500,000 bytes, and a quarter of that is 375,000, shown
                 // as "375 KB".
                 scan.temporaryItems = {{"npm", {}, 1'000'000, "Safe"}, {"yarn", {}, 500'000, "Safe"}};
                 // The walk counted four times what the volume uses: sizes show at a quarter.
                 scan.measuredBytes = 1'600'000'000;
             },
             "|||||375 KB|||"},
            {"one byte that scales to nothing still shows",
             [](ShellHarness&, ScanResult& scan) {
                 // A quarter of one byte scales to zero, yet the badge reads "Zero KB" rather than
                 // staying empty.
                 scan.temporaryItems = {{"npm", {}, 1, "Safe"}};
                 scan.measuredBytes = 1'600'000'000;
             },
             "|||||Zero KB|||"},
        };
        for (const Case& c : cases) {
            const TableRow tableRow(c, cases);
            ShellHarness harness;
            ScanResult scan = harness.result(3);
            c.fill(harness, scan);
            // This passes even for the case that set duplicate groups on the store beforehand: no
            // badge shows until a scan result is applied.
            QVERIFY2(badges(harness.store()) == "||||||||", c.name);  // nothing before a result
            harness.store().applyScan(std::move(scan), false);
            // On failure the message carries the badges actually produced, next to the case name.
            QVERIFY2(badges(harness.store()) == c.badges, (std::string(c.name) + ": " + badges(harness.store())).c_str());
        }
    }

    // The search narrows filteredDuplicates to one group, but the badge still counts both.
    void theDuplicatesBadgeCountsEveryGroupWhateverTheSearch() {
        ShellHarness harness;
        OstrelStore& store = harness.store();
        store.applyScan(harness.result(3), false);
        store.duplicates.set({group("apple"), group("pear")});
        store.searchText.set("apple");
        QCOMPARE(store.filteredDuplicates().size(), size_t(1));
        QCOMPARE(badgeText(Screen::duplicates, store, now), std::string("2"));
    }

    // The cases share one store and run in order. Once a scan is applied, hasScanned stays set, so
    // every unscanned case must come before the first scanned one. Before any scan, a failed or
    // cancelled scan falls back to "Idle"; after one, a failure keeps showing the last scan time.
    // Only a running scan turns the dot orange, and the text then reads "Scanning…" whether or not
    // a scan came before.
    void theStatusLineAndDot() {
        ShellHarness harness;
        OstrelStore& store = harness.store();
        ScanProgress progress;
        progress.stage = "Starting";
        const struct {
            const char* name;
            bool scanned;
            ScanState state;
            std::string text;
            NamedColor dot;
        } cases[] = {
            {"before any scan", false, ScanState::idle(), "Idle", NamedColor::green},
            {"first scan", false, ScanState::running(progress), "Scanning…", NamedColor::orange},
            {"failed first scan", false, ScanState::failed("x", std::nullopt), "Idle", NamedColor::green},
            {"cancelled first scan", false, ScanState::cancelled(), "Idle", NamedColor::green},
            {"after a scan", true, ScanState::idle(), "Last scan 3:42\u202FPM", NamedColor::green},
            {"a later scan failed", true, ScanState::failed("x", std::nullopt), "Last scan 3:42\u202FPM",
             NamedColor::green},
            {"rescanning", true, ScanState::running(progress), "Scanning…", NamedColor::orange},
        };
        for (const auto& c : cases) {
            const TableRow tableRow(c, cases);
            // The scan is applied only once, on the first scanned case; later scanned cases reuse
            // it.
            if (c.scanned && !store.hasScanned.get()) {
                ScanResult scan = harness.result(3);
                // Fixed to now so the status reads "3:42 PM", with a narrow no-break space
                // (U+202F) before PM.
                scan.scannedAt = now;
                store.applyScan(std::move(scan), false);
            }
            store.scanState.set(c.state);
            QVERIFY2(statusText(store) == c.text, c.name);
            QVERIFY2(statusDotColor(store.scanState.get()) == c.dot, c.name);
        }
    }

    // The view starts on the store's defaults: idle, a green dot and Dashboard selected. One
    // snapshot, a running scan and the snapshots screen are then set on the store. After deliver,
    // the view shows badge "1" for snapshots, none for large files, the new selection and an
    // orange dot.
    void theViewShowsTheModel() {
        ShellHarness harness;
        OstrelStore& store = harness.store();
        SidebarView sidebar(harness.context());
        applyScheme(sidebar, ColorScheme::light);
        QCOMPARE(sidebar.statusLabel()->text(), QStringLiteral("Idle"));
        QCOMPARE(sidebar.statusDot()->color(), namedColor(NamedColor::green, ColorScheme::light));
        QCOMPARE(sidebar.selectedScreen(), std::optional<Screen>(Screen::dashboard));
        ScanResult scan = harness.result(3);
        scan.snapshots = {{"a", now}};
        store.applyScan(std::move(scan), false);
        store.scanState.set(ScanState::running({}));
        store.screen.set(Screen::snapshots);
        // Without this the view still shows its state from before the changes.
        ShellHarness::deliver();
        QCOMPARE(sidebar.badgeOf(Screen::snapshots), QStringLiteral("1"));
        QCOMPARE(sidebar.badgeOf(Screen::largeFiles), QString());
        QCOMPARE(sidebar.selectedScreen(), std::optional<Screen>(Screen::snapshots));
        QCOMPARE(sidebar.statusLabel()->text(), QStringLiteral("Scanning…"));
        QCOMPARE(sidebar.statusDot()->color(), namedColor(NamedColor::orange, ColorScheme::light));
        // The groups, in order, with their screens.
        QStringList rows;
        // The list holds 13 items: the nine screens, with the four group titles Overview, Storage,
        // Reclaim and Hardware each placed before its screens.
        for (int i = 0; i < sidebar.list()->count(); ++i) rows << sidebar.list()->item(i)->text();
        QCOMPARE(rows, (QStringList{"Overview", "Dashboard", "Performance Report", "Storage", "Browse by Size",
                                    "Large & Old Files", "Duplicates", "Reclaim", "Temporary Files", "Unused Apps",
                                    "Snapshots & Volumes", "Hardware", "Storage Health"}));
        // Setting the screen on the store records exactly one screen_viewed event, naming the
        // screen as snapshots.
        QCOMPARE(harness.takeEvents(), std::vector<std::string>{"screen_viewed screen=snapshots"});
    }

    // Each of the nine screens gets its symbol name and tint from sidebarRowLook.
    void eachRowHasItsSymbolAndColour() {
        const struct {
            Screen screen;
            const char* symbol;
            NamedColor tint;
        } cases[] = {
            {Screen::dashboard, "gauge.with.dots.needle.bottom.50percent", NamedColor::accent},
            {Screen::report, "chart.bar.xaxis", NamedColor::purple},
            {Screen::browse, "folder", NamedColor::accent},
            {Screen::largeFiles, "clock.arrow.circlepath", NamedColor::orange},
            {Screen::duplicates, "doc.on.doc", NamedColor::teal},
            {Screen::temporary, "trash", NamedColor::pink},
            {Screen::apps, "square.grid.2x2", NamedColor::indigo},
            {Screen::snapshots, "clock.badge.checkmark", NamedColor::yellow},
            {Screen::ssd, "internaldrive", NamedColor::green},
        };
        for (const auto& c : cases) {
            const TableRow tableRow(c, cases);
            QCOMPARE(sidebarRowLook(c.screen).symbol, std::string_view(c.symbol));
            QCOMPARE(sidebarRowLook(c.screen).tint, c.tint);
        }
    }

    // Report and Browse by Size are neighbouring screens with the Storage title row between them.
    // Down from Report must land on Browse and Up must return to Report, never selecting the
    // title.
    void theArrowKeysStepOverTheGroupTitles() {
        ShellHarness harness;
        OstrelStore& store = harness.store();
        store.screen.set(Screen::report);
        SidebarView sidebar(harness.context());
        // A size and WA_DontShowOnScreen let the list lay out and take focus without a window
        // appearing, which the key clicks need.
        sidebar.resize(236, 600);
        sidebar.setAttribute(Qt::WA_DontShowOnScreen);
        sidebar.show();
        sidebar.list()->setFocus();
        QTest::keyClick(sidebar.list(), Qt::Key_Down);
        QCOMPARE(store.screen.get(), Screen::browse);
        QTest::keyClick(sidebar.list(), Qt::Key_Up);
        QCOMPARE(store.screen.get(), Screen::report);
    }
};

SPANWELL_UI_TEST(SidebarTest)
#include "SidebarTest.moc"
