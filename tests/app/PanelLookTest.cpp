/*
 * Tests the tray panel's look functions: the header's free-space text and low flag, the status
 * mark, the space bar's segments, the live meters, the action rows, the footer text and the
 * menu-bar label. Each check calls a function with hand-built VolumeInfo, ScanResult or
 * SystemSample values and compares its plain result, so no window is involved. Table-driven checks
 * construct a TableRow from the current row and its table before comparing.
 */
#include <QTest>

#include "app/TableRow.h"
#include "app/TestRegistry.h"
#include "app/tray/PanelLook.h"
#include "scan/ScanResult.h"

using namespace spanwell;
using spanwell::testing::TableRow;

namespace {

// The volume is named "Data"; the caption check expects that name once a scan has run.
VolumeInfo volume(int64_t total, int64_t free) {
    VolumeInfo v;
    v.name = "Data";
    v.total = total;
    v.free = free;
    return v;
}

// Free space is a quarter of the capacity, and categories are named C0, C1 and so on, their
// colours cycling through ten values. The free figure does not feed the bar: a capacity of 1000
// with 100, 200 and 300 expects a rest of 400, not the 250 free.
ScanResult scanWith(int64_t total, std::vector<int64_t> categoryBytes) {
    ScanResult scan = ScanResult::empty();
    scan.volume = volume(total, total / 4);
    for (size_t i = 0; i < categoryBytes.size(); ++i)
        scan.categories.push_back({"C" + std::to_string(i), categoryBytes[i], CategoryColor(i % 10)});
    return scan;
}

// Keeps only the byte values so cases compare plain lists; labels and colours are checked once
// after the table.
std::vector<int64_t> values(const std::vector<SpaceSegment>& segments) {
    std::vector<int64_t> v;
    for (const SpaceSegment& segment : segments) {
        const TableRow tableRow(segment, segments);
        v.push_back(segment.value);
    }
    return v;
}

}  // namespace

class PanelLookTest : public QObject {
    Q_OBJECT
private slots:
    void theHeaderTellsTheFreeSpaceAndWhetherItIsLow() {
        struct Case {
            const char* name;
            bool hasScanned;
            VolumeInfo volume;
            std::string freeText;
            bool low;
            std::optional<std::string> share;
        };
        // The low threshold sits just below 10 %: 99 GB of 1 TB is 9.9 % and low, while 100 GB is
        // 10.0 % and not. A zero capacity gives no share text and counts as low; zero free shows
        // the placeholder but keeps its 0.0 % share.
        const Case cases[] = {
            {"before the first scan", false, volume(0, 0), "\u2014", true, std::nullopt},
            {"9.9 % free is low", true, volume(1'000'000'000'000, 99'000'000'000), "99 GB", true,
             "free \u00B7 9.9%"},
            {"exactly 10 % is not", true, volume(1'000'000'000'000, 100'000'000'000), "100 GB", false,
             "free \u00B7 10.0%"},
            {"nothing free, capacity known", true, volume(500'000'000'000, 0), "\u2014", true, "free \u00B7 0.0%"},
            {"free space without a capacity", true, volume(0, 4'000'000'000), "4 GB", true, std::nullopt},
        };
        for (const Case& c : cases) {
            const TableRow tableRow(c, cases);
            // The running flag stays false, so only the first-scan flag and the volume vary.
            const PanelHeader header = panelHeader(c.hasScanned, false, c.volume);
            QVERIFY2(header.freeText == c.freeText, c.name);
            QVERIFY2(header.freeIsLow == c.low, c.name);
            QVERIFY2(header.shareText == c.share, c.name);
        }
        // The caption ignores the volume figures: fixed text before a scan, the volume's name
        // after it.
        QCOMPARE(panelHeader(false, false, volume(0, 0)).caption, std::string("No scan yet"));
        QCOMPARE(panelHeader(true, false, volume(0, 0)).caption, std::string("Data"));
    }

    void theMarkSaysWhetherAScanRuns() {
        const PanelHeader scanning = panelHeader(true, true, volume(10, 5));
        QCOMPARE(scanning.statusText, std::string("scanning"));
        QCOMPARE(scanning.statusColor, NamedColor::orange);
        const PanelHeader live = panelHeader(true, false, volume(10, 5));
        QCOMPARE(live.statusText, std::string("live"));
        QCOMPARE(live.statusColor, NamedColor::green);
    }

    void theSpaceBarShowsSixCategoriesAndANeverNegativeRest() {
        struct Case {
            const char* name;
            bool hasScanned;
            ScanResult scan;
            std::vector<int64_t> values;
        };
        // With seven categories only the first six are drawn and the rest is 1000 − 60 = 940, so
        // the seventh's 500 is neither a segment nor subtracted. A sum past the capacity, a zero
        // capacity and two int64 maxima whose sum would overflow all give a rest of 0. An empty
        // list or no scan gives no segments at all, not a lone rest.
        const Case cases[] = {
            {"three categories and the rest", true, scanWith(1000, {100, 200, 300}), {100, 200, 300, 400}},
            {"at most six categories", true, scanWith(1000, {10, 10, 10, 10, 10, 10, 500}),
             {10, 10, 10, 10, 10, 10, 940}},
            {"categories beyond the capacity leave a rest of 0", true, scanWith(1000, {600, 600}), {600, 600, 0}},
            {"no capacity", true, scanWith(0, {5}), {5, 0}},
            {"huge values do not overflow", true,
             scanWith(1000, {std::numeric_limits<int64_t>::max(), std::numeric_limits<int64_t>::max()}),
             {std::numeric_limits<int64_t>::max(), std::numeric_limits<int64_t>::max(), 0}},
            {"no categories: no bar", true, scanWith(1000, {}), {}},
            {"no scan yet: no bar", false, scanWith(1000, {100}), {}},
        };
        for (const Case& c : cases) QVERIFY2(values(spaceSegments(c.hasScanned, c.scan)) == c.values, c.name);
        const auto segments = spaceSegments(true, scanWith(1000, {100, 200}));
        // The rest carries no colour, and the first segment is expected as "Size" in indigo rather
        // than under the "C0" name scanWith gave it.
        QCOMPARE(segments.back().label, std::string("Rest"));
        QVERIFY(!segments.back().color);
        QCOMPARE(segments.front().label, std::string("Size"));
        QCOMPARE(segments.front().color, std::optional<CategoryColor>(CategoryColor::indigo));
    }

    void theLiveMetersMeasureWhatTheySay() {
        SystemSample sample;
        sample.memoryPressure = 50;
        sample.swapUsed = 2e9;
        sample.swapTotal = 1e9;  // not what the swap meter is measured against
        sample.physicalMemory = 8e9;
        sample.writeRate = 1.2e9;
        sample.readRate = 200e6;
        sample.cpuUsage = 37;
        // The swap meter is measured against physical memory: 2e9 of 8e9 is 0.25, where swapTotal
        // would give 2. Percentages are divided by 100, so 50 gives 0.5 and 37 gives 0.37.
        const std::vector<LiveMeter> meters = liveMeters(sample, true);
        QCOMPARE(meters.size(), size_t(5));
        QCOMPARE(meters[0], (LiveMeter{"Memory pressure", 0.5, "50%", NamedColor::green}));
        QCOMPARE(meters[1], (LiveMeter{"Swap in use", 0.25, "2 GB", NamedColor::orange}));
        QCOMPARE(meters[2], (LiveMeter{"Disk write", 1.0, "1.2 GB/s", NamedColor::accent}));
        QCOMPARE(meters[3], (LiveMeter{"Disk read", 0.25, "200 MB/s", NamedColor::accent}));
        QCOMPARE(meters[4], (LiveMeter{"CPU", 0.37, "37%", NamedColor::green}));

        // Green below 60 %, orange from there.
        sample.memoryPressure = 59.9;
        // The readout rounds 59.9 up to "60%" while the tint compares the unrounded value, so
        // orange starts only at exactly 60.
        QCOMPARE(liveMeters(sample, true)[0].tint, NamedColor::green);
        QCOMPARE(liveMeters(sample, true)[0].readout, std::string("60%"));
        sample.memoryPressure = 60;
        QCOMPARE(liveMeters(sample, true)[0].tint, NamedColor::orange);
        // Without the memory row the list starts with the swap.
        const std::vector<LiveMeter> withoutMemory = liveMeters(sample, false);
        QCOMPARE(withoutMemory.size(), size_t(4));
        QCOMPARE(withoutMemory[0].name, std::string("Swap in use"));

        // No physical memory known: the swap is measured against one byte, and the meter stays full at most.
        SystemSample unknown;
        // 10.9 bytes over one byte would be 10.9, capped to 1.0; the readout truncates to 10 bytes
        // instead of rounding to 11, and with the memory row off the swap meter is index 0.
        unknown.swapUsed = 10.9;
        QCOMPARE(liveMeters(unknown, false)[0].fraction, 1.0);
        QCOMPARE(liveMeters(unknown, false)[0].readout, std::string("10 bytes"));
        // Memory and processor shares are passed on uncapped: the meter clamps them.
        unknown.cpuUsage = 140;
        // 140 yields 1.4 here, whereas the swap fraction above is capped.
        QCOMPARE(liveMeters(unknown, false).back().fraction, 1.4);
    }

    void theActionsCarryTheirFigures() {
        // With nothing running and zero bytes the trailing texts are empty, not zero sizes; Quit
        // carries its shortcut instead.
        const std::vector<PanelActionRow> idle = panelActions(false, 0, 0);
        QCOMPARE(idle.size(), size_t(5));
        QCOMPARE(idle[0], (PanelActionRow{PanelAction::rescan, "Rescan this computer", ""}));
        QCOMPARE(idle[1], (PanelActionRow{PanelAction::cleanApproved, "Clean approved items", ""}));
        QCOMPARE(idle[2], (PanelActionRow{PanelAction::emptyTrash, "Empty the Trash", ""}));
        QCOMPARE(idle[3], (PanelActionRow{PanelAction::openMain, "Open Spanwell", ""}));
        QCOMPARE(idle[4], (PanelActionRow{PanelAction::quit, "Quit Spanwell", "Ctrl+Q"}));
        // The running flag labels the rescan row, the second figure goes to the clean row and the
        // third to the trash row; one byte reads in the singular.
        const std::vector<PanelActionRow> busy = panelActions(true, 3'400'000'000, 1);
        QCOMPARE(busy[0].trailing, std::string("running"));
        QCOMPARE(busy[1].trailing, std::string("3.4 GB"));
        QCOMPARE(busy[2].trailing, std::string("1 byte"));
    }

    void theFooterTellsWhenTheLastScanRan() {
        // A default Date is enough because only the no-scan text is expected.
        QCOMPARE(panelStatusText(false, Date{}), std::string("Not scanned yet"));
        // 2024-03-05 15:42 in New York, where the tests run.
        QCOMPARE(panelStatusText(true, Date::fromUnix(1709671320.0)), std::string("Last scan 3:42\u202FPM"));
    }

    void theLabelShowsTheFreeSpaceElseTheRate() {
        struct Case {
            MenuBarLabel label;
            std::optional<std::string> shown;
            std::string toolTip;
        };
        // The third flag prefers free space over the write rate and the fourth decides whether any
        // text is shown; a free figure of 0 counts as unknown.
        const Case cases[] = {
            {{141'300'000'000, 5e6, true, true}, "141.3 GB", "Spanwell \u2014 141.3 GB free"},
            {{141'300'000'000, 5e6, false, true}, "5 MB/s", "Spanwell \u2014 disk write 5 MB/s"},
            // Before the first scan the free space is not known: the rate stands in, even with free space on.
            {{0, 5e6, true, true}, "5 MB/s", "Spanwell \u2014 disk write 5 MB/s"},
            // Nothing beside the icon: the name alone, whether the free space is known or not.
            {{0, 5e6, true, false}, std::nullopt, "Spanwell"},
            {{141'300'000'000, 5e6, false, false}, std::nullopt, "Spanwell"},
        };
        for (const Case& c : cases) {
            const TableRow tableRow(c, cases);
            QCOMPARE(c.label.shownText(), c.shown);
            QCOMPARE(c.label.toolTip(), c.toolTip);
            // The accessible text names the free space whatever is shown.
            QVERIFY(c.label.accessibilityLabel().ends_with(" free"));
        }
    }
};

SPANWELL_UI_TEST(PanelLookTest)
#include "PanelLookTest.moc"
