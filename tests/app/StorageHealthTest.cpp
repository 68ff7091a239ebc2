/*
 * Checks storageHealth, which turns volume totals, the device, reclaimable bytes, a sample holding
 * the boot date and byte counters, and the clock into a free share, used figures, six facts, a
 * banner and a narrative. It then checks StorageHealthView built over a ShellHarness. The table
 * tests build each input through the input helper against a fixed clock, so averages and
 * projections come out exact. The view tests change the harness's store and samples, and deliver
 * queued changes before reading the widgets.
 */
#include <QTest>
#include <string>

#include "app/ShellHarness.h"
#include "app/TableRow.h"
#include "app/TestRegistry.h"
#include "app/components/ActionButton.h"
#include "app/components/AdaptiveGrid.h"
#include "app/components/Card.h"
#include "screens/overview/LinearGauge.h"
#include "screens/overview/StorageHealthLook.h"
#include "screens/overview/StorageHealthView.h"

using namespace spanwell;
using namespace spanwell::testing;

namespace {

// 2024-03-05 15:42 in New York.
const Date now = Date::fromUnix(1709671320.0);
// Seconds in a day. Uptimes are given in seconds, so 21,600 is six hours.
constexpr double day = 86'400;

// A terabyte volume with `free` bytes free, `uptime` seconds after boot with
// `written` bytes written since.
StorageHealthInput input(int64_t free, double uptime, double written, int64_t total = 1'000'000'000'000) {
    // Only free, uptime, written and total vary between calls. The 12 GB reclaimable and the 3 GB
    // read are fixed.
    StorageHealthInput in;
    in.volume.total = total;
    in.volume.free = free;
    in.device = {"Example NVMe 1TB", 1'000'204'886'016, "NVMe", "Verified", true, "S1"};
    in.reclaimableBytes = 12'000'000'000;
    in.sizeScale = 1;
    // The boot date is the clock moved back by `uptime`, so a negative uptime puts the boot after
    // the clock.
    in.sample = SystemSample::zero(now.adding(-uptime));
    in.sample.bytesWrittenSinceBoot = written;
    in.sample.bytesReadSinceBoot = 3'000'000'000;
    in.now = now;
    return in;
}

bool contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// Takes the place of the daily average while uptime is under 21,600 seconds.
const std::string sixHours =
    " A daily average needs at least six hours of uptime to mean anything, so Spanwell is not projecting one yet.";
// Follows the average in the rows under 10 % free, before any projection sentence.
const std::string nearlyFull = " A large share of it is the disk working harder because it is nearly full.";

}  // namespace

class StorageHealthTest : public QObject {
    Q_OBJECT
private slots:
    // On a terabyte the banner needs under 15 % free (149 GB shows it, 150 GB does not), and the
    // nearly-full sentence needs under 10 %. Six hours with 5 GB written averages 5 × 4 = 20 GB a
    // day, so 500 GB lasts 25 days. A projection appears only under 60 days: 119 GB at 2 GB a day
    // is 59.5, shown as 60, while 120 GB is exactly 60 and gets none. Under one day reads "within
    // a day", even for 1.9 GB, which is 0.95 days.
    void theBannerAndTheNarrativeFollowTheirBoundaries() {
        const struct {
            const char* name;
            StorageHealthInput in;
            bool lowSpace;
            std::string narrative;
            std::string dailyNote;
        } cases[] = {
            {"14.9 % free: the banner", input(149'000'000'000, day, 0), true,
             "Since booting 1d ago this computer has written Zero KB to the internal drive. That averages Zero KB "
             "per day.",
             "Zero KB per day"},
            {"15.0 % free: none", input(150'000'000'000, day, 0), false,
             "Since booting 1d ago this computer has written Zero KB to the internal drive. That averages Zero KB "
             "per day.",
             "Zero KB per day"},
            {"9.9 % free: nearly full", input(99'000'000'000, day, 0), true,
             "Since booting 1d ago this computer has written Zero KB to the internal drive. That averages Zero KB "
             "per day." + nearlyFull,
             "Zero KB per day"},
            {"10.0 % free: not nearly full", input(100'000'000'000, day, 0), true,
             "Since booting 1d ago this computer has written Zero KB to the internal drive. That averages Zero KB "
             "per day.",
             "Zero KB per day"},
            {"9.9 % free under six hours: no more sentences", input(99'000'000'000, 21'599, 5'000'000'000), true,
             "Since booting 5h 59m ago this computer has written 5 GB to the internal drive." +
                 sixHours,
             "Needs 6 h uptime to project"},
            {"six hours: the daily average", input(500'000'000'000, 21'600, 5'000'000'000), false,
             "Since booting 6h ago this computer has written 5 GB to the internal drive. That averages 20 GB "
             "per day. At this rate the remaining 500 GB would be consumed in about 25 days if nothing were freed.",
             "20 GB per day"},
            {"59.5 days left: projected as 60", input(119'000'000'000, day, 2'000'000'000), true,
             "Since booting 1d ago this computer has written 2 GB to the internal drive. That averages 2 GB per "
             "day. At this rate the remaining 119 GB would be consumed in about 60 days if nothing were freed.",
             "2 GB per day"},
            {"60 days left: no projection", input(120'000'000'000, day, 2'000'000'000), true,
             "Since booting 1d ago this computer has written 2 GB to the internal drive. That averages 2 GB per "
             "day.",
             "2 GB per day"},
            {"one day left: one day", input(2'400'000'000, day, 2'000'000'000), true,
             "Since booting 1d ago this computer has written 2 GB to the internal drive. That averages 2 GB per "
             "day." + nearlyFull +
                 " At this rate the remaining 2.4 GB would be consumed in about 1 day if nothing were freed.",
             "2 GB per day"},
            {"under half a day left: within a day", input(800'000'000, day, 2'000'000'000), true,
             "Since booting 1d ago this computer has written 2 GB to the internal drive. That averages 2 GB per "
             "day." + nearlyFull +
                 " At this rate the remaining 800 MB would be consumed within a day if nothing were freed.",
             "2 GB per day"},
            {"most of a day left: within a day", input(1'900'000'000, day, 2'000'000'000), true,
             "Since booting 1d ago this computer has written 2 GB to the internal drive. That averages 2 GB per "
             "day." + nearlyFull +
                 " At this rate the remaining 1.9 GB would be consumed within a day if nothing were freed.",
             "2 GB per day"},
            {"no volume figures", input(0, day, 2'000'000'000, 0), true,
             "Since booting 1d ago this computer has written 2 GB to the internal drive. That averages 2 GB per "
             "day." + nearlyFull,
             "2 GB per day"},
            {"a boot date ahead of the clock", input(500'000'000'000, -3600, 2'000'000'000), false,
             "Since booting 0m ago this computer has written 2 GB to the internal drive." + sixHours,
             "Needs 6 h uptime to project"},
        };
        // A zero total counts as 0 % free, so that row gets the banner and the nearly-full
        // sentence but no projection. A boot after the clock reads 0m and counts as under six
        // hours.
        for (const auto& c : cases) {
            // Made first in the body so that, when a failed check returns from the slot, its
            // destructor names this row.
            const TableRow tableRow(c, cases);
            const StorageHealth health = storageHealth(c.in);
            QVERIFY2(health.lowSpace == c.lowSpace, c.name);
            QVERIFY2(health.narrative == c.narrative, (std::string(c.name) + ": " + health.narrative).c_str());
            // The fourth fact is "written since boot". Its note holds the daily average, or the
            // uptime still needed before one is projected.
            QVERIFY2(health.facts.at(3).note == c.dailyNote, (std::string(c.name) + ": " + health.facts[3].note).c_str());
            // The banner text is empty exactly when space is not low.
            QVERIFY2(health.bannerText.empty() == !c.lowSpace, c.name);
        }
    }

    // Used bytes are total minus free, floored at zero but not capped: free 4,000 of 1,000 gives 0
    // used, and free −1,000 gives 2,000 used and a fraction of 2. The free share is free over
    // total times 100, unclamped, and a zero total gives 0 for both share and fraction.
    void theVolumeFiguresHoldOnDamagedFigures() {
        const struct {
            const char* name;
            int64_t total, free;
            double freePercent, usedFraction;
            int64_t used;
            const char* percentText;
        } cases[] = {
            {"a quarter used", 1'000'000'000'000, 750'000'000'000, 75, 0.25, 250'000'000'000, "75.0"},
            {"no volume information", 0, 0, 0, 0, 0, "0.0"},
            {"free larger than total", 1'000, 4'000, 400, 0, 0, "400.0"},
            {"a negative free", 1'000, -1'000, -100, 2, 2'000, "-100.0"},
        };
        for (const auto& c : cases) {
            const TableRow tableRow(c, cases);
            // The helper's argument order is free, uptime, written, total.
            const StorageHealth health = storageHealth(input(c.free, day, 0, c.total));
            QVERIFY2(health.freePercent == c.freePercent, c.name);
            QVERIFY2(health.usedFraction == c.usedFraction, c.name);
            QVERIFY2(health.usedBytes == c.used, c.name);
            QVERIFY2(health.freePercentText == c.percentText, c.name);
        }
        // With no volume figures the banner names a zero share.
        const StorageHealth unknown = storageHealth(input(0, day, 0, 0));
        QVERIFY(contains(unknown.bannerText, "With 0.0% free,"));
        QVERIFY(contains(unknown.bannerText, "Spanwell found 12 GB it can reclaim."));
    }

    // Twenty-five hours of uptime shows as 1d 1h, and 2.5 GB over it averages 2.5 × 24 / 25 = 2.4
    // GB a day. With isSSD off the model's note is Rotational. Capacity comes from the device, so
    // 1,000,204,886,016 bytes reads as 1 TB.
    void theSixFacts() {
        StorageHealthInput in = input(500'000'000'000, day + 3600, 2'500'000'000);
        in.device.isSSD = false;
        const std::vector<HealthFact> facts = storageHealth(in).facts;
        const std::vector<HealthFact> expected{
            {"Model", "Example NVMe 1TB", "Rotational"},
            {"Capacity", "1 TB", "As reported by the kernel"},
            {"SMART status", "Verified", "Reported by the controller"},
            {"Written since boot", "2.5 GB", "2.4 GB per day"},
            {"Read since boot", "3 GB", "Internal drive only"},
            {"Uptime", "1d 1h", "Since Mar 4, 2024, 2:42\u202FPM"},
        };
        // Sizes are compared first so the index loop stays inside both vectors.
        QCOMPARE(facts.size(), expected.size());
        for (size_t i = 0; i < facts.size(); ++i) {
            const std::string what = facts[i].label + " | " + facts[i].value + " | " + facts[i].note;
            QVERIFY2(facts[i] == expected[i], what.c_str());
        }
        QCOMPARE(storageHealth(in).deviceCaption, std::string("Example NVMe 1TB \u00B7 NVMe"));

        // A device the scan knows nothing of: the unknown fact, not blanks.
        in.device = DeviceInfo{};
        // A default DeviceInfo yields dashes for the model, SMART and both caption halves, and its
        // zero capacity formats as Zero KB.
        const StorageHealth bare = storageHealth(in);
        QCOMPARE(bare.deviceCaption, std::string("\u2014 \u00B7 \u2014"));
        QCOMPARE(bare.facts[0].value, std::string("\u2014"));
        QCOMPARE(bare.facts[2].value, std::string("\u2014"));
        QCOMPARE(bare.facts[1].value, std::string("Zero KB"));
    }

    void oneCapacityOnTheScreenAndTheBarEndsInTheFreeSpace() {
        // A 270.55 GB volume on a 274.88 GB drive: the drive's is the one capacity shown.
        StorageHealthInput in = input(100'000'000'000, day, 0, 270'550'000'000);
        in.device.capacity = 274'880'000'000;
        // The used text is the volume's 270.55 − 100 = 170.55 GB, while the capacity fact takes
        // the drive's 274.88 GB. No visible text may carry the volume total or the word capacity.
        const StorageHealth health = storageHealth(in);
        QCOMPARE(health.usedText, std::string("170.55 GB used"));
        QCOMPARE(health.freeText, std::string("100 GB free"));
        QCOMPARE(health.facts[1].value, std::string("274.88 GB"));
        for (const std::string& text : {health.usedText, health.freeText, health.narrative, health.deviceCaption})
            QVERIFY2(!contains(text, "270.55 GB") && !contains(text, "capacity"), text.c_str());
    }

    // Verified and PASSED read as the controller's verdict. Any other status reads as unread, and
    // an empty one shows as a dash.
    void theSMARTNoteSaysWhereTheStatusCameFrom() {
        const std::string controller = "Reported by the controller";
        const std::string unread = "The drive's verdict could not be read";
        const struct {
            std::string status;
            std::string value;
            std::string note;
        } cases[] = {
            {"Verified", "Verified", controller},
            {"PASSED", "PASSED", controller},
            {"Not reported", "Not reported", unread},
            {"Unknown", "Unknown", unread},
            {"\u2014", "\u2014", unread},
            {"", "\u2014", unread},
        };
        for (const auto& c : cases) {
            const TableRow tableRow(c, cases);
            StorageHealthInput in = input(500'000'000'000, day, 0);
            in.device.smartStatus = c.status;
            // The SMART fact is third; the label check holds that position.
            const HealthFact fact = storageHealth(in).facts[2];
            QCOMPARE(fact.label, std::string("SMART status"));
            QCOMPARE(fact.value, c.value);
            QCOMPARE(fact.note, c.note);
        }
    }

    // 50 GB free of 1 TB is 5.0 %, so the banner shows and the gauge holds the used fraction 0.95.
    // The sample boots two days before the real clock, so 8 GB averages 4 GB a day and, later, 20
    // GB averages 10 GB.
    void theScreenShowsTheHealthAndSendsToThePlan() {
        ShellHarness harness(true);
        ScanResult scan = harness.result(3);
        scan.volume.total = 1'000'000'000'000;
        scan.volume.free = 50'000'000'000;
        scan.device = {"Example NVMe 1TB", 1'000'000'000'000, "NVMe", "Verified", true, ""};
        harness.store().applyScan(std::move(scan), false);
        SystemSample live = SystemSample::zero(Date::now().adding(-2 * day));
        live.bytesWrittenSinceBoot = 8'000'000'000;
        harness.showSample(live);
        StorageHealthView view(harness.context());
        QCOMPARE(view.freePercentText(), QStringLiteral("5.0"));
        QCOMPARE(view.gauge()->value(), 0.95);
        QVERIFY(!view.banner()->isHidden());
        QVERIFY(view.narrative().contains(QStringLiteral("That averages 4 GB per day.")));

        // The narrative follows the live counters.
        live.bytesWrittenSinceBoot = 20'000'000'000;
        harness.showSample(live);
        // The view hears the new sample only once queued changes are delivered.
        ShellHarness::deliver();
        QVERIFY(view.narrative().contains(QStringLiteral("That averages 10 GB per day.")));

        // Starting on another screen shows that the button really moves to the dashboard.
        harness.store().screen.set(Screen::ssd);
        view.seePlanButton()->click();
        QCOMPARE(harness.store().screen.get(), Screen::dashboard);

        // Room enough: no banner.
        ScanResult roomy = harness.result(3);
        roomy.volume.total = 1'000'000'000'000;
        roomy.volume.free = 400'000'000'000;
        // At 40 % free, above the 15 % line, the banner hides once the change is delivered.
        harness.store().applyScan(std::move(roomy), false);
        ShellHarness::deliver();
        QVERIFY(view.banner()->isHidden());
        QCOMPARE(view.freePercentText(), QStringLiteral("40.0"));
    }

    // WA_DontShowOnScreen lets show() lay the view out with no window appearing, and processEvents
    // applies each resize. At 1100 pixels the facts grid is 356 wide and sits right of the summary
    // card. At 700 it is at most 548 wide and sits below the card.
    void theSummaryAndFactsStandSideBySideOnlyWhenWide() {
        ShellHarness harness(true);
        harness.store().applyScan(harness.result(3), false);
        StorageHealthView view(harness.context());
        view.setAttribute(Qt::WA_DontShowOnScreen);
        view.resize(1100, 800);
        view.show();
        QCoreApplication::processEvents();
        QVERIFY(view.showsSideBySide());
        QCOMPARE(view.factsGrid()->width(), 356);
        QVERIFY(view.summaryCard()->geometry().right() < view.factsGrid()->mapTo(&view, QPoint()).x());

        view.resize(700, 800);
        QCoreApplication::processEvents();
        QVERIFY(!view.showsSideBySide());
        QVERIFY(view.factsGrid()->width() <= 548);
        QVERIFY(view.summaryCard()->mapTo(&view, QPoint()).y() + view.summaryCard()->height() <=
                view.factsGrid()->mapTo(&view, QPoint()).y());
    }
};

SPANWELL_UI_TEST(StorageHealthTest)
#include "StorageHealthTest.moc"
