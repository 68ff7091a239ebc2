/*
 * Drives a real DashboardView on a ShellHarness to check that its plan card, summary card, stat
 * tiles and layout follow the store. Plan ticks live in the store's selectedPlanItems: clicks
 * write there at once, and widgets show the change after ShellHarness::deliver, which most checks
 * call before reading a widget. Other slots cover the approve button against the current plan, the
 * empty-plan text, a summary fed odd scan figures, one trash size shared by legend and plan, and
 * how the cards arrange at two widths.
 */
#include <QCheckBox>
#include <QTest>

#include "app/style/Appearance.h"
#include "app/ShellHarness.h"
#include "app/TestRegistry.h"
#include "app/components/ActionButton.h"
#include "app/components/lists/CheckMark.h"
#include "app/components/MeterBar.h"
#include "app/components/Pill.h"
#include "screens/overview/LiveActivityCard.h"
#include "app/components/MetricValue.h"
#include "app/components/ToneLabel.h"
#include "model/Formatters.h"
#include "screens/overview/CategoryBar.h"
#include "screens/overview/DashboardView.h"
#include "screens/overview/HealthGauge.h"
#include "screens/overview/StatTileRow.h"
#include "screens/overview/SuggestedPlanCard.h"
#include "screens/overview/VolumeSummaryCard.h"

using namespace spanwell;
using namespace spanwell::testing;

namespace {

PlanItem planItem(std::string name, int64_t bytes, CleanupRisk risk) {
    PlanItem item;
    item.id = UUID::random();
    // A place of its own: lines that empty one folder count it once.
    item.action = PlanAction::deleteContents({FileURL("/nowhere/" + name)});
    item.name = std::move(name);
    item.detail = "~/.cache";
    item.bytes = bytes;
    item.risk = risk;
    return item;
}

// The rows' ticks as shown, in plan order.
std::vector<bool> ticks(const SuggestedPlanCard& card) {
    std::vector<bool> shown;
    // Reads each row's own check box, so the result follows the order of card.rows().
    for (const PlanRow* row : card.rows()) shown.push_back(row->checkBox()->isChecked());
    return shown;
}

// A dashboard shown at a width where its cards stand side by side.
struct ShownDashboard {
    // Declared before view because members are built in declaration order and view is made from
    // harness.context().
    ShellHarness harness;
    DashboardView view{harness.context()};
    ShownDashboard() {
        view.resize(1100, 800);
        view.show();
    }
};

}  // namespace

class DashboardViewTest : public QObject {
    Q_OBJECT
private slots:
    // Ticks start from the store, clicks change store membership, and a rebuilt screen reads them
    // back without writing anything.
    void thePlansTicksLiveInTheStoreAndSurviveANewScreen() {
        ShellHarness harness;
        OstrelStore& store = harness.store();
        const PlanItem caches = planItem("Caches", 3'000'000, CleanupRisk::safe);
        const PlanItem trash = planItem("Empty the Trash", 2'000'000, CleanupRisk::review);
        store.plan.set({caches, trash});
        store.selectedPlanItems.set({caches.id});

        // Held by pointer so the screen can be destroyed and a fresh one built on the same harness
        // below.
        auto view = std::make_unique<DashboardView>(harness.context());
        view->show();
        SuggestedPlanCard* card = view->plan();
        QCOMPARE(ticks(*card), (std::vector<bool>{true, false}));
        // Only the ticked Caches item counts: 3 MB.
        QCOMPARE(card->selectedTotal()->value(), QStringLiteral("3 MB"));
        QVERIFY(card->approveButton()->isEnabled());
        QCOMPARE(card->rows()[1]->pill()->text(), QStringLiteral("Review"));
        // The ticks are the lists' own check boxes, not the platform's.
        QVERIFY(card->findChildren<QCheckBox*>().isEmpty());
        QCOMPARE(card->findChildren<TickBox*>().size(), qsizetype{2});
        QCOMPARE(card->rows()[0]->checkBox()->accessibleName(), QStringLiteral("Caches"));

        // A click flips the membership in the store, whatever the box hands over.
        QTest::mouseClick(card->rows()[1]->checkBox(), Qt::LeftButton);
        // The store changes before any delivery; the total only updates after deliver, 3 MB + 2 MB
        // = 5 MB.
        QCOMPARE(store.selectedPlanItems.get(), (std::unordered_set<UUID>{caches.id, trash.id}));
        ShellHarness::deliver();
        QCOMPARE(card->selectedTotal()->value(), QStringLiteral("5 MB"));

        // Unticking every row empties the total and disables the button.
        QTest::mouseClick(card->rows()[0]->checkBox(), Qt::LeftButton);
        QTest::mouseClick(card->rows()[1]->checkBox(), Qt::LeftButton);
        ShellHarness::deliver();
        QVERIFY(store.selectedPlanItems->empty());
        QCOMPARE(ticks(*card), (std::vector<bool>{false, false}));
        QCOMPARE(card->selectedTotal()->value(), QStringLiteral("Zero KB"));
        QVERIFY(!card->approveButton()->isEnabled());

        // A click on the row beside its box ticks it too.
        QTest::mouseClick(card->rows()[1], Qt::LeftButton, {}, QPoint(200, 10));
        ShellHarness::deliver();
        QCOMPARE(store.selectedPlanItems.get(), std::unordered_set<UUID>{trash.id});

        // A new screen shows the store's ticks; making it writes nothing.
        view.reset();
        // Drains events from the earlier screen so the final check sees only what the new screen
        // produced.
        harness.takeEvents();
        view = std::make_unique<DashboardView>(harness.context());
        ShellHarness::deliver();
        QCOMPARE(ticks(*view->plan()), (std::vector<bool>{false, true}));
        QCOMPARE(store.selectedPlanItems.get(), std::unordered_set<UUID>{trash.id});
        // No events at all means building the screen wrote nothing.
        QCOMPARE(harness.takeEvents(), std::vector<std::string>{});
    }

    // Approval needs a ticked id that is still in the current plan.
    void approveAndCleanNeedsATickedItemThatIsStillInThePlan() {
        ShellHarness harness;
        OstrelStore& store = harness.store();
        const PlanItem caches = planItem("Caches", 3'000'000, CleanupRisk::safe);
        store.plan.set({caches});
        // Ids of an older plan: nothing would be staged.
        store.selectedPlanItems.set({UUID::random()});
        DashboardView view(harness.context());
        QVERIFY(!view.plan()->approveButton()->isEnabled());
        QCOMPARE(view.plan()->selectedTotal()->value(), QStringLiteral("Zero KB"));

        store.selectedPlanItems.modify([&](auto& selected) { selected.insert(caches.id); });
        ShellHarness::deliver();
        QVERIFY(view.plan()->approveButton()->isEnabled());
        // Approving moves the cleanup to confirming with a pending summary of the ticked items
        // still in the plan: here just Caches.
        QTest::mouseClick(view.plan()->approveButton(), Qt::LeftButton);
        QCOMPARE(store.cleanupPhase.get(), std::optional<CleanupPhase>(CleanupPhase::confirming));
        QCOMPARE(store.pendingSummary->size(), size_t{1});
        QCOMPARE(store.pendingSummary->front().name, std::string("Caches"));

        // A new plan drops the items: the button goes off again.
        store.closeCleanupSheet();
        // The new item has a fresh id, so the ticked caches.id matches nothing.
        store.plan.set({planItem("Caches", 3'000'000, CleanupRisk::safe)});
        ShellHarness::deliver();
        QVERIFY(!view.plan()->approveButton()->isEnabled());
    }

    // An empty plan shows a text instead of rows, with approval off.
    void anEmptyPlanSaysSo() {
        ShellHarness harness;
        DashboardView view(harness.context());
        SuggestedPlanCard* card = view.plan();
        QVERIFY(card->rows().empty());
        QVERIFY(card->emptyText());
        QCOMPARE(card->emptyText()->text(),
                 QStringLiteral("Nothing worth reclaiming was found. Run Find Duplicates for a deeper pass."));
        QVERIFY(!card->approveButton()->isEnabled());
        // The plan arrives with a scan: the rows replace the text.
        harness.store().plan.set({planItem("Caches", 1'000, CleanupRisk::safe)});
        ShellHarness::deliver();
        QCOMPARE(card->rows().size(), size_t{1});
        // The same card object drops its empty text once rows appear.
        QVERIFY(!card->emptyText());
    }

    // A zero total, a non-UTF-8 name, oversized and negative categories must still render as text,
    // colours and zero fractions.
    void theSummaryFollowsTheScanAndToleratesOddFigures() {
        ShownDashboard shown;
        ShellHarness& harness = shown.harness;
        OstrelStore& store = harness.store();
        DashboardView& view = shown.view;
        ScanResult scan = harness.result(2);
        scan.volume.name = "Disk\xff";
        scan.volume.total = 0;
        scan.volume.free = 7'000;
        // Categories far beyond the volume, one negative.
        scan.categories = {{"Huge", INT64_MAX / 2, CategoryColor::blue}, {"Odd", -400, CategoryColor::gray}};
        store.scan.set(scan);
        store.healthScore.set(49);
        ShellHarness::deliver();
        VolumeSummaryCard* summary = view.summary();
        // The headline is the free space, 7,000 bytes, shown red because a zero total reads as
        // 0.0% free.
        QCOMPARE(summary->headline()->text(), QStringLiteral("7 KB"));
        QVERIFY(summary->headline()->textColor() == namedColor(NamedColor::red, schemeOf(view)));
        QVERIFY(summary->sentence()->text().startsWith(QStringLiteral("Only 0.0% free.")));
        QCOMPARE(summary->healthWordLabel()->text(), QStringLiteral("Needs attention"));
        QCOMPARE(summary->gauge()->score(), int64_t{49});
        // Two categories plus the appended Free segment.
        QCOMPARE(summary->categoryBar()->segments().size(), size_t{3});
        QCOMPARE(view.tiles()->tiles()[0]->content().fraction, 0.0);
        // Both tile fractions divide by the zero total and fall back to 0.
        QCOMPARE(view.tiles()->tiles()[3]->content().fraction, 0.0);
        // It paints without a fault.
        QVERIFY(!view.grab().isNull());
        // A new palette recolours what is tinted.
        harness.store().plan.set({planItem("Caches", 1'000, CleanupRisk::review)});
        ShellHarness::deliver();
        // Changing the scheme recolours the already-shown headline with the dark-scheme red.
        applyScheme(view, ColorScheme::dark);
        QVERIFY(summary->headline()->textColor() == namedColor(NamedColor::red, ColorScheme::dark));
        QCOMPARE(view.plan()->rows().size(), size_t{1});
        QVERIFY(!view.grab().isNull());

        store.healthScore.set(75);
        ShellHarness::deliver();
        QCOMPARE(summary->healthWordLabel()->text(), QStringLiteral("Healthy"));
    }

    // The legend's Trash and the plan's "Empty the Trash" name one size: the measured Trash.
    void theLegendAndThePlanNameOneTrashSize() {
        ShownDashboard shown;
        OstrelStore& store = shown.harness.store();
        ScanResult scan = shown.harness.result(2);
        scan.categories = {{"Documents", 200'000'000, CategoryColor::blue}, {"Trash", 3'000'000, CategoryColor::red}};
        // The measured trash differs from the walked Trash category's 3,000,000, so the check
        // shows which size both places use.
        scan.trashBytes = 328'100'000;
        store.applyScan(std::move(scan), true);
        ShellHarness::deliver();
        std::optional<int64_t> planned;
        for (const PlanItem& item : store.plan.get())
            if (item.name == "Empty the Trash") planned = item.bytes;
        QCOMPARE(planned, std::optional<int64_t>(328'100'000));
        std::optional<int64_t> legend;
        for (const CategorySegment& segment : shown.view.summary()->categoryBar()->segments())
            if (segment.name == "Trash") legend = segment.bytes;
        // The legend's Trash segment and the plan item both carry 328,100,000 bytes.
        QCOMPARE(legend, planned);
    }

    void theCardsStandSideBySideWhenTheyFit() {
        ShellHarness harness;
        DashboardView view(harness.context());
        view.resize(1140, 800);
        view.show();
        // Lets the layout run so the widths below are those after resizing.
        QCoreApplication::processEvents();
        QVERIFY(view.planAndLive()->width() >= 856);
        QVERIFY(view.planAndLive()->isSideBySide());
        // Side by side, the live card stands at a fixed 360 wide and the tiles take four columns.
        QCOMPARE(view.live()->width(), 360);
        QCOMPARE(view.tiles()->columns(), 4);

        view.resize(760, 800);
        QCoreApplication::processEvents();
        QVERIFY(!view.planAndLive()->isSideBySide());
        // Stacked, the live card takes the plan card's width and the tiles drop below four
        // columns.
        QCOMPARE(view.live()->width(), view.plan()->width());
        QVERIFY(view.tiles()->columns() < 4);
    }
};

SPANWELL_UI_TEST(DashboardViewTest)
#include "DashboardViewTest.moc"
