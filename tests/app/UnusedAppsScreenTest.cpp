/*
 * Tests the unused-applications screen. It covers the tint and count for apps untouched six months
 * or more, the pill texts, autostart rows and their switches, and AppsTableModel under
 * StableSortProxy. It also covers tick handling, the selection bar and uninstall staging,
 * empty-state messages, icon lookup, and login toggles the system can refuse. Helpers make apps
 * under /apps/ with no support bytes, login entries under /autostart/, and noon dates so month
 * arithmetic holds around daylight-saving shifts. Most tests set a scan on a ShellHarness store,
 * then refresh the model or deliver queued updates before checking.
 */
#include <QAbstractItemModelTester>
#include <QImage>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QHeaderView>
#include <QTableView>
#include <QTest>
#include <ctime>

#include "app/ShellHarness.h"
#include "app/TableRow.h"
#include "app/TestRegistry.h"
#include "app/components/ActionButton.h"
#include "app/components/NoMatches.h"
#include "app/components/ToneLabel.h"
#include "model/Formatters.h"
#include "screens/cleanup/apps/AppIcons.h"
#include "screens/cleanup/apps/AppsLook.h"
#include "screens/cleanup/apps/AppsTableModel.h"
#include "screens/cleanup/apps/LoginItemsPane.h"
#include "app/components/lists/SelectionBar.h"
#include "app/components/lists/StableSortProxy.h"
#include "app/components/lists/ToggleSwitch.h"
#include "screens/cleanup/apps/UnusedAppsView.h"

using namespace spanwell;
using namespace spanwell::testing;

namespace {

// Noon of a calendar day in the test's time zone.
Date localNoon(int year, int month, int day) {
    std::tm local{};
    local.tm_year = year - 1900;
    local.tm_mon = month - 1;
    local.tm_mday = day;
    local.tm_hour = 12;
    // tm_isdst −1 lets mktime decide whether daylight saving applies. Noon keeps the result on the
    // intended day even if that shifts the clock by an hour.
    local.tm_isdst = -1;
    return Date::fromUnix(static_cast<double>(std::mktime(&local)));
}

InstalledApp app(const std::string& name, int64_t bytes, std::optional<Date> lastOpened, int64_t agents = 0) {
    InstalledApp made;
    made.url = FileURL("/apps/" + name + ".AppImage");
    made.name = name;
    made.bytes = bytes;
    made.supportBytes = 0;
    made.lastOpened = lastOpened;
    made.backgroundAgents = agents;
    return made;
}

LoginItem loginItem(const std::string& label, bool user, bool enabled) {
    return {label, FileURL("/autostart/" + label + ".desktop"), true, user, enabled};
}

// The names down the table as it is sorted now.
QStringList namesInOrder(const QAbstractItemModel& table) {
    QStringList names;
    // Rows are read in the model's current order through the name column, so the same helper works
    // on the proxy after any sort.
    for (int row = 0; row < table.rowCount(); ++row)
        names << table.index(row, AppsTableModel::nameColumn).data().toString();
    return names;
}

}  // namespace

class UnusedAppsScreenTest : public QObject {
    Q_OBJECT
private slots:
    void unusedMeansSixWholeMonthsOrNeverOpened() {
        const Date now = localNoon(2024, 8, 15);
        const struct {
            const char* what;
            std::optional<Date> lastOpened;
            bool unknown;
            bool orange;
        } cases[] = {
            {"never opened", std::nullopt, false, true},
            {"exactly 6 months", localNoon(2024, 2, 15), false, true},
            {"a day short of 6 months", localNoon(2024, 2, 16), false, false},
            {"5 months", localNoon(2024, 3, 15), false, false},
            {"12 months across a year", localNoon(2023, 8, 15), false, true},
            {"11 months", localNoon(2023, 9, 15), false, true},
            {"last use unknown", std::nullopt, true, false},
        };
        for (const auto& c : cases) {
            const TableRow tableRow(c, cases);
            InstalledApp a = app("A", 1, c.lastOpened);
            a.lastOpenedUnknown = c.unknown;
            QVERIFY2(lastOpenedTint(a, now) == (c.orange ? std::optional(NamedColor::orange) : std::nullopt), c.what);
            ScanResult scan = ScanResult::empty();
            // "Fresh" was opened now and never counts, so the heading reads 1 of 2 exactly when
            // the case is tinted.
            scan.apps = {a, app("Fresh", 1, now)};
            QCOMPARE(unusedAppsHeading(scan, now),
                     std::string(c.orange ? "1" : "0") + " of 2 apps untouched for 6 months or more");
        }
        QCOMPARE(unusedAppsHeading(ScanResult::empty(), now), std::string("0 of 0 apps untouched for 6 months or more"));
        ScanResult one = ScanResult::empty();
        one.apps = {app("Old", 1, std::nullopt)};
        // One app gives the singular "app"; zero and two use the plural.
        QCOMPARE(unusedAppsHeading(one, now), std::string("1 of 1 app untouched for 6 months or more"));
    }

    void theSummaryAndPillTexts() {
        // Any background agent turns the pill orange; none keeps it secondary and reads "None".
        QCOMPARE(agentsTint(app("A", 1, std::nullopt, 0)), NamedColor::secondary);
        QCOMPARE(agentsTint(app("A", 1, std::nullopt, 2)), NamedColor::orange);
        QCOMPARE(app("A", 1, std::nullopt, 1).agentsText(), std::string("1 entry"));
        QCOMPARE(app("A", 1, std::nullopt, 2).agentsText(), std::string("2 entries"));
        QCOMPARE(app("A", 1, std::nullopt, 0).agentsText(), std::string("None"));
    }

    void loginRowsSwitchTheUsersEntriesAndSystemOnesForTheUser() {
        const LoginItemRow user = loginItemRow(loginItem("clock", true, false), false);
        QCOMPARE(user.symbol, std::string("person.crop.circle"));
        QCOMPARE(user.tint, NamedColor::secondary);
        QVERIFY(user.canSwitch);
        QVERIFY(!user.isOn);
        QCOMPARE(user.tooltip, std::string("Turn this entry on or off"));
        QCOMPARE(user.label, std::string("clock"));
        QCOMPARE(user.kind, std::string("Your entry"));
        // The second argument does not change a user entry's row.
        QCOMPARE(loginItemRow(loginItem("clock", true, false), true), user);
        // Where a system entry switches for this user alone, its switch says so.
        const LoginItemRow forUser = loginItemRow(loginItem("backup", false, true), true);
        QVERIFY(forUser.canSwitch);
        QCOMPARE(forUser.tooltip, std::string("Turns this system entry on or off for you only"));
        QCOMPARE(forUser.kind, std::string("System entry"));
        // No lock beside a switch that works.
        QCOMPARE(forUser.symbol, std::string("gearshape"));
        QCOMPARE(forUser.tint, NamedColor::secondary);
        const LoginItemRow system = loginItemRow(loginItem("backup", false, true), false);
        QCOMPARE(system.symbol, std::string("lock.shield"));
        QCOMPARE(system.tint, NamedColor::orange);
        QVERIFY(!system.canSwitch);
        QVERIFY(system.isOn);
        QCOMPARE(system.tooltip, std::string("System entries need administrator rights"));
        QCOMPARE(system.kind, std::string("System entry"));
        // An entry that names itself shows that name, and its file name below it.
        LoginItem named = loginItem("org.example.Clock.desktop", true, true);
        named.name = "Clock";
        QCOMPARE(loginItemRow(named, true).label, std::string("Clock"));
        // When a name is set it becomes the label, and the file label moves into the kind text
        // after a middle dot.
        QCOMPARE(loginItemRow(named, true).kind, std::string("Your entry \u00B7 org.example.Clock.desktop"));
        named.isUserScoped = false;
        QCOMPARE(loginItemRow(named, true).kind, std::string("System entry \u00B7 org.example.Clock.desktop"));
        QCOMPARE(loginItemsHeading(0), std::string("Runs at login \u00B7 0 autostart entries"));
        QCOMPARE(loginItemsHeading(1), std::string("Runs at login \u00B7 1 autostart entry"));
    }

    void theTableAndItsSortAreWellFormedModels() {
        ShellHarness harness;
        OstrelStore& store = harness.store();
        AppIcons icons([](const std::string&) { return std::nullopt; });
        AppsTableModel table(store, icons);
        StableSortProxy sorted;
        sorted.setSourceModel(&table);
        // With QtTest reporting, each tester checks its model's invariants on every change and
        // fails the test function on a breach.
        QAbstractItemModelTester tableTester(&table, QAbstractItemModelTester::FailureReportingMode::QtTest);
        QAbstractItemModelTester sortTester(&sorted, QAbstractItemModelTester::FailureReportingMode::QtTest);
        // The sort is set before any rows exist, so the proxy must order rows as they arrive: 30,
        // 20, 10.
        sorted.sort(AppsTableModel::totalColumn, Qt::DescendingOrder);
        ScanResult scan = harness.result(1);
        scan.apps = {app("Bravo", 10, std::nullopt), app("Alpha", 30, std::nullopt), app("Charlie", 20, std::nullopt)};
        store.scan.set(scan);
        table.refresh();
        QCOMPARE(namesInOrder(sorted), (QStringList{"Alpha", "Charlie", "Bravo"}));
        store.selectedApps.set({scan.apps[0].url});
        table.refresh();
        store.searchText.set("charl");
        table.refresh();
        // Search matches case-insensitively on part of the name, so "charl" keeps only Charlie.
        // The selection set just before does not keep other rows visible.
        QCOMPARE(namesInOrder(sorted), QStringList{"Charlie"});
        store.searchText.set("");
        scan.apps.clear();
        store.scan.set(scan);
        table.refresh();
        QCOMPARE(sorted.rowCount(), 0);
    }

    void sortsAreStableOverTheScanOrder() {
        const Date now = Date::now();
        ShellHarness harness;
        OstrelStore& store = harness.store();
        ScanResult scan = harness.result(1);
        // Equal totals and equal months in scan order: P, Q, R.
        scan.apps = {app("P", 50, now.adding(-86'400.0 * 400)), app("émile", 80, std::nullopt, 1),
                     app("Q", 50, now.adding(-86'400.0 * 400)), app("zed", 80, now.adding(-86'400.0 * 3), 2),
                     app("R", 50, now.adding(-86'400.0 * 400)), app("Ada", 10, std::nullopt)};
        store.scan.set(scan);
        AppIcons icons([](const std::string&) { return std::nullopt; });
        AppsTableModel table(store, icons);
        StableSortProxy sorted;
        sorted.setSourceModel(&table);
        const struct {
            int column;
            Qt::SortOrder order;
            QStringList names;
        } cases[] = {
            {AppsTableModel::totalColumn, Qt::DescendingOrder, {"émile", "zed", "P", "Q", "R", "Ada"}},
            {AppsTableModel::totalColumn, Qt::AscendingOrder, {"Ada", "P", "Q", "R", "émile", "zed"}},
            // Never opened sorts last going up (999 months).
            {AppsTableModel::lastOpenedColumn, Qt::AscendingOrder, {"zed", "P", "Q", "R", "émile", "Ada"}},
            {AppsTableModel::lastOpenedColumn, Qt::DescendingOrder, {"émile", "Ada", "P", "Q", "R", "zed"}},
            // Names by the locale's collation: case and accents do not split the alphabet.
            {AppsTableModel::nameColumn, Qt::AscendingOrder, {"Ada", "émile", "P", "Q", "R", "zed"}},
            {AppsTableModel::backgroundColumn, Qt::DescendingOrder, {"zed", "émile", "P", "Q", "R", "Ada"}},
        };
        for (const auto& c : cases) {
            const TableRow tableRow(c, cases);
            // Each from another order first: the result must not depend on it.
            sorted.sort(AppsTableModel::nameColumn, Qt::DescendingOrder);
            sorted.sort(c.column, c.order);
            QCOMPARE(namesInOrder(sorted), c.names);
        }
    }

    void aTickFlipsMembershipWhateverTheControlAsks() {
        ShellHarness harness;
        OstrelStore& store = harness.store();
        ScanResult scan = harness.result(1);
        scan.apps = {app("A", 10, std::nullopt), app("B", 20, std::nullopt)};
        store.scan.set(scan);
        AppIcons icons([](const std::string&) { return std::nullopt; });
        AppsTableModel table(store, icons);
        const QModelIndex tickA = table.index(0, AppsTableModel::tickColumn);
        const struct {
            Qt::CheckState asked;
            bool ticked;
        } clicks[] = {{Qt::Unchecked, true}, {Qt::Unchecked, false}, {Qt::Checked, true}, {Qt::Checked, false}};
        for (const auto& c : clicks) {
            const TableRow tableRow(c, clicks);
            QVERIFY(table.setData(tickA, c.asked, Qt::CheckStateRole));
            QCOMPARE(store.selectedApps->contains(scan.apps[0].url), c.ticked);
            QCOMPARE(tickA.data(Qt::CheckStateRole).toInt(), c.ticked ? Qt::Checked : Qt::Unchecked);
        }
        // Only the tick column accepts a check state; elsewhere setData fails and leaves the
        // selection empty.
        QVERIFY(!table.setData(table.index(0, AppsTableModel::nameColumn), Qt::Checked, Qt::CheckStateRole));
        QVERIFY(store.selectedApps->empty());
    }

    void aTickedAppHiddenByTheSearchStillCountsAndIsStaged() {
        ShellHarness harness;
        OstrelStore& store = harness.store();
        ScanResult scan = harness.result(1);
        scan.apps = {app("Krita", 2'000'000, std::nullopt), app("Blender", 3'000'000, std::nullopt)};
        store.scan.set(scan);
        store.screen.set(Screen::apps);
        UnusedAppsView view(harness.context());
        SelectionBar* bar = view.selectionBar();
        QVERIFY(!bar->actionButton()->isEnabled());
        QCOMPARE(bar->actionTitle(), QStringLiteral("Uninstall Completely"));
        QCOMPARE(bar->summary(), QString::fromStdString("0 selected \u00B7 " + formatBytes(0)));
        // A click in a tick's cell ticks that row's application (Blender, the larger, is first).
        view.resize(900, 600);
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        // Blender is larger, so it sorts first under the view's default order, and row 1 is Krita,
        // which is apps[0].
        const QRect tick = view.table()->visualRect(view.sorted()->index(1, AppsTableModel::tickColumn));
        QTest::mouseClick(view.table()->viewport(), Qt::LeftButton, {}, tick.center());
        QCOMPARE(store.selectedApps.get(), std::unordered_set<FileURL>{scan.apps[0].url});
        store.searchText.set("blend");
        ShellHarness::deliver();
        QCOMPARE(view.sorted()->rowCount(), 1);
        // With Krita hidden by the search it still counts in the bar and the heading. Both apps
        // were never opened, so both count as unused.
        QCOMPARE(bar->summary(), QString::fromStdString("1 selected \u00B7 " + formatBytes(2'000'000)));
        QCOMPARE(view.heading()->text(), QStringLiteral("2 of 2 apps untouched for 6 months or more"));
        QVERIFY(bar->actionButton()->isEnabled());
        QTest::mouseClick(bar->actionButton(), Qt::LeftButton);
        QCOMPARE(store.cleanupPhase.get(), std::optional(CleanupPhase::confirming));
        // Staging lists the hidden ticked app with its path and size.
        QCOMPARE(store.pendingSummary.get(),
                 (std::vector<PendingSummaryRow>{{"Krita", "/apps/Krita.AppImage", 2'000'000}}));
    }

    void anEmptyTableShowsNoMatches() {
        ShellHarness harness;
        OstrelStore& store = harness.store();
        ScanResult scan = harness.result(1);
        scan.apps = {app("Krita", 2'000'000, std::nullopt)};
        store.scan.set(scan);
        UnusedAppsView view(harness.context());
        // A null noMatches means the message is not shown while rows are visible.
        QVERIFY(!view.noMatches());
        store.searchText.set("zzz");
        ShellHarness::deliver();
        QVERIFY(view.noMatches());
        QCOMPARE(view.noMatches()->title(), QStringLiteral("No Results"));
        store.searchText.set("");
        scan.apps.clear();
        store.scan.set(scan);
        ShellHarness::deliver();
        // A search that hides everything says "No Results"; no apps at all says "Nothing to show".
        // The header keeps its five columns either way.
        QVERIFY(view.noMatches());
        QCOMPARE(view.noMatches()->title(), QStringLiteral("Nothing to show"));
        QCOMPARE(view.table()->horizontalHeader()->count(), 5);
    }

    void theScreenNamesThisSystemsPlaces() {
        ShellHarness harness;
        ScanResult scan = harness.result(1);
        scan.apps = {app("Krita", 2'000'000, std::nullopt, 1)};
        LoginItem named = loginItem("org.example.Clock.desktop", true, true);
        named.name = "Clock";
        scan.loginItems = {named, loginItem("backup", false, true)};
        harness.store().scan.set(scan);
        UnusedAppsView view(harness.context());
        QStringList texts;
        for (ToneLabel* label : view.findChildren<ToneLabel*>()) texts << label->text();
        QVERIFY(texts.contains(QStringLiteral("Sizes include the settings, caches and data it leaves in your home folder.")));
        QVERIFY(texts.contains(QStringLiteral("Runs at login \u00B7 2 autostart entries")));
        QVERIFY(texts.contains(QStringLiteral("Clock")));
        QVERIFY(texts.contains(QStringLiteral("Your entry \u00B7 org.example.Clock.desktop")));
        QVERIFY(texts.contains(QStringLiteral("System entry")));
        // No label on the screen may use the word "agent" in any case.
        QVERIFY(!texts.filter(QStringLiteral("agent"), Qt::CaseInsensitive).size());
        const QModelIndex background = view.table()->model()->index(0, AppsTableModel::backgroundColumn);
        QCOMPARE(background.data().toString(), QStringLiteral("1 entry"));
    }

    void anApplicationsIconComesFromItsEntryWithoutWaiting() {
        QTemporaryDir folder;
        const QString png = folder.filePath(QStringLiteral("red.png"));
        QImage red(32, 32, QImage::Format_ARGB32);
        red.fill(Qt::red);
        QVERIFY(red.save(png));
        std::vector<std::string> asked;
        AppIcons icons([png](const std::string& appPath) -> std::optional<std::string> {
            if (appPath == "/apps/Krita.AppImage") return png.toStdString();
            if (appPath == "/apps/Gone.AppImage") return "/nowhere/gone.png";
            return std::nullopt;
        });
        QSignalSpy found(&icons, &AppIcons::found);
        // Samples the centre of a 16×16 pixmap, where a red icon and the generic one differ.
        auto centre = [](const QIcon& icon) { return icon.pixmap(16, 16).toImage().pixelColor(8, 8); };
        // Until the entry is read, the generic icon stands in; then the entry's.
        QVERIFY(centre(icons.icon("/apps/Krita.AppImage")) != QColor(Qt::red));
        icons.icon("/apps/Gone.AppImage");
        icons.icon("/apps/None.AppImage");
        // found is emitted for each of the three lookups, including the two that produce no icon.
        QTRY_COMPARE(found.count(), 3);
        QCOMPARE(centre(icons.icon("/apps/Krita.AppImage")), QColor(Qt::red));
        // A path to no file, or no entry at all: the generic icon.
        QVERIFY(centre(icons.icon("/apps/Gone.AppImage")) != QColor(Qt::red));
        QVERIFY(centre(icons.icon("/apps/None.AppImage")) != QColor(Qt::red));
        // Each application is looked up once.
        QCOMPARE(found.count(), 3);
    }

    void aRefusedLoginToggleLeavesTheSwitchAsItWas() {
        bool accept = false;
        std::vector<LoginItem> system = {loginItem("clock", true, false), loginItem("backup", false, true)};
        std::vector<std::pair<bool, std::string>> asked;
        ShellHarness harness([&](StorePorts& ports) {
            // While accept is false the port refuses and leaves the list as it was. Once accepted,
            // it updates the matching entry, which loginItems then returns.
            ports.setLoginItemEnabled = [&](bool enabled, const std::string& label) {
                asked.emplace_back(enabled, label);
                if (!accept) return false;
                for (LoginItem& item : system)
                    if (item.label == label) item.isEnabled = enabled;
                return true;
            };
            ports.loginItems = [&] { return system; };
        });
        OstrelStore& store = harness.store();
        ScanResult scan = harness.result(1);
        scan.loginItems = system;
        store.scan.set(scan);
        LoginItemsPane pane(harness.context());
        QCOMPARE(pane.heading()->text(), QStringLiteral("Runs at login \u00B7 2 autostart entries"));
        // Sorted by label: backup (system), clock (user).
        ToggleSwitch* backup = pane.switches()[0];
        ToggleSwitch* clock = pane.switches()[1];
        // A system autostart entry switches for this user alone.
        QVERIFY(backup->isEnabled());
        QCOMPARE(backup->toolTip(), QStringLiteral("Turns this system entry on or off for you only"));
        QVERIFY(clock->isEnabled());
        QCOMPARE(clock->toolTip(), QStringLiteral("Turn this entry on or off"));

        QTest::mouseClick(clock, Qt::LeftButton);
        QCOMPARE(asked, (std::vector<std::pair<bool, std::string>>{{true, "clock"}}));
        // The refused request leaves the switch off, both now and after delivery, and records no
        // event.
        QVERIFY(!clock->isChecked());
        ShellHarness::deliver();
        // The switch is read afresh from the pane after delivery rather than through the earlier
        // pointer.
        QVERIFY(!pane.switches()[1]->isChecked());
        QVERIFY(harness.takeEvents().empty());

        accept = true;
        QTest::mouseClick(clock, Qt::LeftButton);
        QVERIFY(clock->isChecked());
        ShellHarness::deliver();
        QVERIFY(pane.switches()[1]->isChecked());
        // The accepted toggle records one event with the new state and the entry's scope.
        QCOMPARE(harness.takeEvents(),
                 std::vector<std::string>{"login_item_toggled enabled=true user_scoped=true"});
        // The system entry is switched off for the user, and stays a system entry.
        QTest::mouseClick(pane.switches()[0], Qt::LeftButton);
        // Switching the system entry off asks with false, and its event still reports
        // user_scoped=false.
        QCOMPARE(asked.back(), (std::pair<bool, std::string>{false, "backup"}));
        ShellHarness::deliver();
        QVERIFY(!pane.switches()[0]->isChecked());
        QCOMPARE(harness.takeEvents(),
                 std::vector<std::string>{"login_item_toggled enabled=false user_scoped=false"});
    }

    void aSystemAgentNeedsAdministratorRightsAndItsSwitchAsksNothing() {
        std::vector<std::pair<bool, std::string>> asked;
        ShellHarness harness([&](StorePorts& ports) {
            // With the mac layout kind, the system entry's switch is disabled, shows the
            // administrator tooltip, and a click never reaches the port.
            ports.layout.kind = LayoutKind::mac;
            ports.setLoginItemEnabled = [&](bool enabled, const std::string& label) {
                asked.emplace_back(enabled, label);
                return true;
            };
        });
        ScanResult scan = harness.result(1);
        scan.loginItems = {loginItem("backup", false, true)};
        harness.store().scan.set(scan);
        LoginItemsPane pane(harness.context());
        ToggleSwitch* backup = pane.switches()[0];
        QVERIFY(!backup->isEnabled());
        QCOMPARE(backup->toolTip(), QStringLiteral("System entries need administrator rights"));
        QTest::mouseClick(backup, Qt::LeftButton);
        QVERIFY(asked.empty());
    }
};

SPANWELL_UI_TEST(UnusedAppsScreenTest)
#include "UnusedAppsScreenTest.moc"
