/*
 * Tests the temporary files screen, starting with its pure helpers for bar shares, scaled byte
 * text, place text, the safe-cost check and grid columns. It then drives TemporaryFilesView and
 * its TempCards over a ShellHarness. The show helper puts items into a scan and applies it, which
 * ticks the items whose cost is Safe, then switches to the screen. The view tests read the store's
 * ticks and staged rows alongside the cards, delivering queued store changes before checking the
 * cards. Clicks go through QTest, so they reach the widgets as mouse events.
 */
#include <QMenu>
#include <QTest>

#include "app/ShellHarness.h"
#include "app/TableRow.h"
#include "app/TestRegistry.h"
#include "app/components/ActionButton.h"
#include "app/components/MeterBar.h"
#include "app/components/MetricValue.h"
#include "app/components/NoMatches.h"
#include "app/components/ToneLabel.h"
#include "model/Formatters.h"
#include "app/components/AdaptiveGrid.h"
#include "screens/cleanup/temporary/TempCard.h"
#include "screens/cleanup/temporary/TemporaryFilesLook.h"
#include "screens/cleanup/temporary/TemporaryFilesView.h"

using namespace spanwell;
using namespace spanwell::testing;

namespace {

// The URLs are added after the aggregate initialisation, each path wrapped as a FileURL. An empty
// path list makes an item with no place.
TempItem tempItem(std::string name, std::vector<std::string> paths, int64_t bytes, std::string cost) {
    TempItem item{std::move(name), {}, bytes, std::move(cost)};
    for (std::string& path : paths) item.urls.push_back(FileURL(std::move(path)));
    return item;
}

// A scan holding `items`, applied (which ticks the safe ones), on the temporary files screen.
void show(ShellHarness& harness, std::vector<TempItem> items) {
    ScanResult scan = harness.result(1);
    scan.temporaryItems = std::move(items);
    harness.store().applyScan(std::move(scan), false);
    harness.store().screen.set(Screen::temporary);
}

// Returns the first card whose item has that name, or null when none has it.
TempCard* cardNamed(const TemporaryFilesView& view, const std::string& name) {
    for (TempCard* card : view.cards())
        if (card->item().name == name) return card;
    return nullptr;
}

}  // namespace

class TemporaryFilesTest : public QObject {
    Q_OBJECT
private slots:
    // The share is the item's bytes over the largest item in the list, so 2,000 / 4,000 = 0.5.
    // With no items the divisor is 1, so a 3-byte item outside the list gets 3.0, uncapped. A list
    // of only empty items gives 0 rather than 0/0.
    void theBarIsAShareOfTheWholeScansLargestItem() {
        const std::vector<TempItem> all = {tempItem("a", {}, 4'000, "Safe"), tempItem("b", {}, 2'000, "Safe"),
                                           tempItem("c", {}, 0, "Safe")};
        const struct {
            TempItem item;
            std::vector<TempItem> all;
            double fraction;
        } cases[] = {
            {all[0], all, 1.0},
            {all[1], all, 0.5},
            {all[2], all, 0.0},
            {tempItem("alone", {}, 0, "Safe"), {}, 0.0},                  // no items: the divisor is 1
            {tempItem("gone", {}, 3, "Safe"), {}, 3.0},                   // not of the scan: over 1 as well
            {all[2], {all[2], tempItem("d", {}, 0, "Safe")}, 0.0},        // only empty items: not a 0/0
        };
        for (const auto& c : cases) {
            const TableRow tableRow(c, cases);
            QCOMPARE(tempBarFraction(c.item, c.all), c.fraction);
        }
    }

    // Bytes times scale is rounded to whole bytes before formatting. The expected texts come from
    // formatBytes itself, so the test does not fix its wording.
    void byteFiguresAreScaledAndRounded() {
        const struct {
            int64_t bytes;
            double scale;
            std::string text;
        } cases[] = {
            {2'000'000'000, 1.0, formatBytes(2'000'000'000)},
            {2'000'000'000, 0.5, formatBytes(1'000'000'000)},
            {3, 0.5, formatBytes(2)},  // 1.5 rounds away from zero
            {0, 0.8, formatBytes(0)},
        };
        for (const auto& c : cases) {
            const TableRow tableRow(c, cases);
            QCOMPARE(scaledByteText(c.bytes, c.scale), c.text);
        }
        // The place is the first path, or a dash when there is none.
        QCOMPARE(tempPlaceText(tempItem("x", {}, 1, "Safe")), std::string("\u2014"));
        QCOMPARE(tempPlaceText(tempItem("x", {"/var/log/journal", "/tmp"}, 1, "Safe")), std::string("/var/log/journal"));
        // Only the exact text Safe counts, so the check is case sensitive.
        QVERIFY(isSafeCost(tempItem("x", {}, 1, "Safe")));
        QVERIFY(!isSafeCost(tempItem("x", {}, 1, "Rebuilds on next compile")));
        QVERIFY(!isSafeCost(tempItem("x", {}, 1, "safe")));
    }

    // With 340 as the minimum column width and 12 between columns, n columns need 340n + 12(n −
    // 1): two need 692 and three need 1,044. Any width below 340, zero included, still gets one
    // column.
    void theGridFitsColumnsOfTheirMinimumWidth() {
        const struct {
            int width, columns;
        } cases[] = {{0, 1}, {339, 1}, {340, 1}, {691, 1}, {692, 2}, {1044, 3}, {1100, 3}};
        for (const auto& c : cases) {
            const TableRow tableRow(c, cases);
            QCOMPARE(gridColumns(c.width, 340, std::nullopt, 12).count, c.columns);
        }
    }

    // The item's cost is not Safe, so the scan leaves it unticked, giving a known starting state.
    void aCardsClickEqualsItsCheckBoxsClick() {
        ShellHarness harness;
        show(harness, {tempItem("Build products", {harness.home() + "/build"}, 5'000, "Rebuilds on next compile")});
        ShellHarness::deliver();  // the scan's change is heard before the view is made
        OstrelStore& store = harness.store();
        TemporaryFilesView view(harness.context());
        view.resize(900, 600);
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        TempCard* card = cardNamed(view, "Build products");
        QVERIFY(card);
        QVERIFY(!card->isTicked());
        QVERIFY(!card->tickBox()->isOn());
        QVERIFY(card->isVisible());

        enum class Target { body, checkBox, name };
        const struct {
            const char* name;
            Target target;
        } clicks[] = {
            {"the card's body", Target::body},
            {"the check box", Target::checkBox},
            {"the card's name", Target::name},
            {"the check box again", Target::checkBox},
        };
        bool ticked = false;
        for (const auto& click : clicks) {
            const TableRow tableRow(click, clicks);
            switch (click.target) {
                // The body click lands mid-width, 6 pixels above the card's bottom edge.
                case Target::body: QTest::mouseClick(card, Qt::LeftButton, {}, QPoint(card->width() / 2, card->height() - 6)); break;
                case Target::checkBox: QTest::mouseClick(card->tickBox(), Qt::LeftButton); break;
                case Target::name: QTest::mouseClick(card->nameLabel(), Qt::LeftButton, {}, QPoint(4, 4)); break;
            }
            // Each click, wherever it lands, flips the expected tick. The store changes at once,
            // while the card shows the change only after delivery.
            ticked = !ticked;
            QVERIFY2(store.selectedTempItems->contains("Build products") == ticked, click.name);
            ShellHarness::deliver();
            QVERIFY2(card->isTicked() == ticked && card->tickBox()->isOn() == ticked, click.name);
        }
        // Two quick clicks (press, release, double click, release) leave the tick as it was.
        const QPoint at(20, card->height() - 6);
        QTest::mouseClick(card, Qt::LeftButton, {}, at);
        QTest::mouseDClick(card, Qt::LeftButton, {}, at);
        QTest::mouseRelease(card, Qt::LeftButton, {}, at);
        // The four clicks in the table left `ticked` false again, which is the state the quick
        // pair must keep.
        QCOMPARE(store.selectedTempItems->contains("Build products"), ticked);
    }

    // The scan ticks the two Safe items, 4 GB + 1 GB = 5 GB selected of 7 GB. Bars are shares of
    // the largest item in the whole scan, so Build products stays at 0.5 even when the search
    // leaves it alone on screen. Nowhere has no path, so its place is a dash, a search for the
    // dash finds it, and it has no menu.
    void theHeaderCountsHiddenTicksAndTheBarsIgnoreTheSearch() {
        ShellHarness harness;
        const std::string h = harness.home();
        show(harness, {tempItem("npm caches", {h + "/.npm"}, 4'000'000'000, "Safe"),
                       tempItem("Build products", {h + "/build"}, 2'000'000'000, "Rebuilds on next compile"),
                       tempItem("Nowhere", {}, 1'000'000'000, "Safe")});
        OstrelStore& store = harness.store();
        // The scan ticked the safe ones.
        QCOMPARE(store.selectedTempItems.get(), (std::unordered_set<std::string>{"npm caches", "Nowhere"}));
        TemporaryFilesView view(harness.context());
        QCOMPARE(view.cards().size(), size_t(3));
        QCOMPARE(view.selectedFigure()->value(), QString::fromStdString(formatBytes(5'000'000'000)));
        QCOMPARE(view.totalLabel()->text(), QString::fromStdString("selected of " + formatBytes(7'000'000'000)));
        QVERIFY(view.cleanButton()->isEnabled());
        QCOMPARE(cardNamed(view, "Build products")->bar()->value(), 0.5);
        QCOMPARE(cardNamed(view, "npm caches")->bar()->value(), 1.0);
        QCOMPARE(cardNamed(view, "Nowhere")->placeLabel()->text(), QStringLiteral("\u2014"));
        QVERIFY(!cardNamed(view, "Nowhere")->makeMenu(nullptr));

        // A search for the dash finds the item without a place.
        store.searchText.set("\u2014");
        ShellHarness::deliver();
        QCOMPARE(view.cards().size(), size_t(1));
        QCOMPARE(view.cards().front()->item().name, std::string("Nowhere"));

        // Hidden by the search, the ticks still count and are staged; the bars stay.
        store.searchText.set("build");
        ShellHarness::deliver();
        QCOMPARE(view.cards().size(), size_t(1));
        QCOMPARE(view.cards().front()->bar()->value(), 0.5);
        // The selected figure still counts both ticked items, though neither is visible.
        QCOMPARE(view.selectedFigure()->value(), QString::fromStdString(formatBytes(5'000'000'000)));
        // Clean stages the ticked items whether hidden or not. The names are sorted because the
        // row order is not checked.
        QTest::mouseClick(view.cleanButton(), Qt::LeftButton);
        QStringList staged;
        for (const PendingSummaryRow& row : store.pendingSummary.get()) staged << QString::fromStdString(row.name);
        staged.sort();
        QCOMPARE(staged, (QStringList{"Nowhere", "npm caches"}));
    }

    // A Safe cost is green and any other cost uses the tertiary tone. The menu has one Reveal
    // action per path, titled by the path's last component. Triggering one hands that full path to
    // the fake revealer.
    void costsAndMenusFollowTheItem() {
        ShellHarness harness;
        const std::string h = harness.home();
        show(harness, {tempItem("npm caches", {h + "/.npm", h + "/.cache/yarn"}, 4'000, "Safe"),
                       tempItem("Build products", {h + "/build"}, 2'000, "Rebuilds on next compile")});
        TemporaryFilesView view(harness.context());
        TempCard* safe = cardNamed(view, "npm caches");
        TempCard* costly = cardNamed(view, "Build products");
        QCOMPARE(safe->costLabel()->text(), QStringLiteral("Safe"));
        QCOMPARE(safe->costLabel()->textColor(), namedColor(NamedColor::green, schemeOf(view)));
        QCOMPARE(costly->costLabel()->textColor(), toneColor(Tone::tertiary, view.palette()));

        // The menu is made without a parent, so the unique_ptr owns it.
        std::unique_ptr<QMenu> menu(safe->makeMenu(nullptr));
        QStringList titles;
        for (QAction* action : menu->actions()) titles << action->text();
        QCOMPARE(titles, (QStringList{"Reveal .npm", "Reveal yarn"}));
        menu->actions().back()->trigger();
        QCOMPARE(harness.desktop.revealer->revealed, (std::vector<std::string>{h + "/.cache/yarn"}));
    }

    // A search of only spaces counts as no search, so its NoMatches title must match the
    // not-searching content, while a search that finds nothing gets the searching one. With no
    // items, both figures are zero and Clean is disabled.
    void anEmptyListShowsNoMatches() {
        const struct {
            const char* name;
            bool withItems;
            std::string search;
            bool searching;
        } cases[] = {
            {"a scan without items, a blank search", false, "   ", false},
            {"a search that finds nothing", true, "xcode", true},
        };
        for (const auto& c : cases) {
            const TableRow tableRow(c, cases);
            ShellHarness harness;
            show(harness, c.withItems ? std::vector<TempItem>{tempItem("Logs", {}, 1'000, "Safe")} : std::vector<TempItem>{});
            harness.store().searchText.set(c.search);
            TemporaryFilesView view(harness.context());
            QVERIFY2(view.cards().empty(), c.name);
            QVERIFY2(view.noMatches(), c.name);
            QVERIFY2(view.noMatches()->title() == QString::fromStdString(noMatchesContent(c.searching).title), c.name);
            if (!c.withItems) {
                QVERIFY2(view.selectedFigure()->value() == QString::fromStdString(formatBytes(0)), c.name);
                QVERIFY2(view.totalLabel()->text() == QString::fromStdString("selected of " + formatBytes(0)), c.name);
                QVERIFY2(!view.cleanButton()->isEnabled(), c.name);
            }
        }
    }
};

SPANWELL_UI_TEST(TemporaryFilesTest)
#include "TemporaryFilesTest.moc"
