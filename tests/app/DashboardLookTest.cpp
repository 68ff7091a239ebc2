/*
 * Checks the pure functions that turn a volume, a system sample, a score history and a cleanup
 * plan into the dashboard's colours, sentences, fractions and layout choice. Most slots are tables
 * of cases walked in a loop, with a TableRow built from the current row and its table for the
 * length of each pass. The helpers build volumes, samples, history and plan items against the
 * fixed instant now, so uptime, boot dates and trend spans come out the same on every run. Only
 * the plan-approval check needs a ShellHarness, to judge ticked ids against the store's current
 * plan.
 */
#include <QTest>

#include <cmath>
#include <cstdint>
#include <limits>

#include "app/ShellHarness.h"
#include "app/ShownSizes.h"
#include "app/TableRow.h"
#include "app/TestRegistry.h"
#include "model/Formatters.h"
#include "screens/overview/DashboardLook.h"

using namespace spanwell;
using namespace spanwell::testing;

namespace {

// A fixed instant instead of the clock, so every age, uptime and boot date below is an exact
// number of seconds from it.
const Date now = Date::fromUnix(1709671320.0);  // 2024-03-05 15:42 in New York

// Name and format never vary, so the cases differ only in total and free; the caption check at the
// end of the first slot depends on these two strings.
VolumeInfo volume(int64_t total, int64_t free) {
    VolumeInfo v;
    v.name = "File System";
    v.format = "ext4";
    v.total = total;
    v.free = free;
    return v;
}

// A zero sample whose boot date lies uptime seconds before now, so sample(21'600) is up exactly
// six hours; pressure and physical memory give every test the same baseline to change one field
// from.
SystemSample sample(double uptime) {
    SystemSample s = SystemSample::zero(now.adding(-uptime));
    s.memoryPressure = 42;
    s.physicalMemory = 16e9;
    return s;
}

// Dates the sample hoursBeforeNow hours before now, so historyAt(30, 60) lies 108,000 seconds back
// with score 60.
HistorySample historyAt(double hoursBeforeNow, int score) {
    HistorySample h;
    h.date = now.adding(-hoursBeforeNow * 3600);
    h.healthScore = score;
    return h;
}

// Each call draws a fresh random id, so a selection made from one plan's ids does not carry over
// to items made by a later call.
PlanItem planItem(int64_t bytes, PlanAction action = PlanAction::deleteContents({FileURL("/tmp/cache")})) {
    PlanItem item;
    item.id = UUID::random();
    item.name = "Caches";
    item.bytes = bytes;
    item.action = std::move(action);
    return item;
}

// Expected free-space sentences are assembled from these fragments, so each case names only its
// percentage; nearlyFull starts with a space because it follows the footer's closing period.
const std::string only = "Only ";
const std::string systemNeeds = "% free. The system needs about 10% free to keep the disk fast and avoid stalls.";
const std::string headroom = "% free. There is enough headroom for the disk to stay fast.";
const std::string nearlyFull = " With free space under 10% much of that is the disk working harder because it is nearly full.";

}  // namespace

class DashboardLookTest : public QObject {
    Q_OBJECT
private slots:
    // Below 5% free the colour is red, from 5% up to under 10% orange, and from 10% there is none;
    // the Available tile only turns green at 10%. A zero or negative total reads as 0.0%, and free
    // beyond the total is not capped: 300 free of 100 reads 300.0%.
    void theFreeSpaceColourAndSentenceFollowTheFreeShare() {
        const struct {
            const char* name;
            VolumeInfo volume;
            std::optional<NamedColor> color;
            std::string sentence;
            NamedColor tileTint;
        } cases[] = {
            {"no total", volume(0, 5'000), NamedColor::red, only + "0.0" + systemNeeds, NamedColor::red},
            {"negative total", volume(-10, 5), NamedColor::red, only + "0.0" + systemNeeds, NamedColor::red},
            {"just below 5 %", volume(10'000, 499), NamedColor::red, only + "5.0" + systemNeeds, NamedColor::red},
            {"exactly 5 %", volume(10'000, 500), NamedColor::orange, only + "5.0" + systemNeeds, NamedColor::red},
            {"just below 10 %", volume(100'000, 9'999), NamedColor::orange, only + "10.0" + systemNeeds, NamedColor::red},
            {"exactly 10 %", volume(10'000, 1'000), std::nullopt, "10.0" + headroom, NamedColor::green},
            {"plenty", volume(511'900'000'000, 141'300'000'000), std::nullopt, "27.6" + headroom, NamedColor::green},
            {"more free than total", volume(100, 300), std::nullopt, "300.0" + headroom, NamedColor::green},
        };
        for (const auto& c : cases) {
            const TableRow tableRow(c, cases);
            QVERIFY2(freeSpaceColor(c.volume) == c.color, c.name);
            QCOMPARE(freeSpaceSentence(c.volume), c.sentence);
            // Tile 0 is Available; no plan items, no reclaimable bytes and scale 1 keep the other
            // tiles out of the way.
            QVERIFY2(statTiles(c.volume, sample(0), 0, 0, 1, now)[0].tint == c.tileTint, c.name);
        }
        QCOMPARE(volumeCaption(volume(0, 0)), std::string("File System \u00B7 ext4"));
        // Two billion bytes read as 2 GB, so sizes are shown in decimal units.
        QCOMPARE(availableOfText(volume(2'000'000'000, 0)), std::string("available of 2 GB"));
    }

    // Scores under 50 are low, 50 to 74 middle, 75 and up high; a negative score still lands in
    // low.
    void healthBandsSplitAt50And75() {
        const struct {
            int64_t score;
            HealthBand band;
            NamedColor tint;
            std::string word;
        } cases[] = {
            {-3, HealthBand::low, NamedColor::red, "Needs attention"},
            {49, HealthBand::low, NamedColor::red, "Needs attention"},
            {50, HealthBand::middle, NamedColor::orange, "Could be better"},
            {74, HealthBand::middle, NamedColor::orange, "Could be better"},
            {75, HealthBand::high, NamedColor::green, "Healthy"},
            {100, HealthBand::high, NamedColor::green, "Healthy"},
        };
        for (const auto& c : cases) {
            const TableRow tableRow(c, cases);
            QCOMPARE(healthBand(c.score), c.band);
            QCOMPARE(healthTint(c.band), c.tint);
            QCOMPARE(healthWord(c.band), c.word);
        }
        // The gauge fraction is the score over 100, held to 0…1: -5 gives 0, 64 gives 0.64, 140
        // gives 1.
        QCOMPARE(healthGaugeFraction(-5), 0.0);
        QCOMPARE(healthGaugeFraction(64), 0.64);
        QCOMPARE(healthGaugeFraction(140), 1.0);
    }

    // Fewer than two samples give the first-scan text. Otherwise the last score minus the first,
    // in list order, is reported over the whole days between them, with one day at least: 30 h
    // counts 1 d, 50 h counts 2 d, 169 h counts 7 d, and a later-listed older sample (−72 h) still
    // counts 1 d with 55 − 50 = +5. A fall is written with a true minus sign.
    void theTrendComparesTheFirstAndLastSample() {
        const struct {
            const char* name;
            std::vector<HistorySample> history;
            std::string text;
        } cases[] = {
            {"no history", {}, "First scan recorded"},
            {"one sample", {historyAt(0, 70)}, "First scan recorded"},
            {"a rise within two days counts one day", {historyAt(30, 60), historyAt(0, 64)}, "+4 points in 1 d"},
            {"unchanged over two days", {historyAt(50, 70), historyAt(0, 70)}, "Unchanged over 2 d"},
            {"a fall, the middle samples ignored", {historyAt(30, 80), historyAt(20, 10), historyAt(0, 71)},
             "\u22129 points in 1 d"},
            {"a week", {historyAt(24 * 7 + 1, 50), historyAt(0, 75)}, "+25 points in 7 d"},
            {"samples out of order count one day", {historyAt(0, 50), historyAt(72, 55)}, "+5 points in 1 d"},
        };
        for (const auto& c : cases) QVERIFY2(healthTrendText(c.history) == c.text, c.name);
    }

    // Each category's bytes are multiplied by the scale and rounded half away from zero, then a
    // Free segment carrying the volume's free bytes unscaled is appended last.
    void categoriesAreScaledAndTheFreeSpaceIsNot() {
        const std::vector<StorageCategory> categories = {{"Documents", 3, CategoryColor::blue},
                                                         {"Developer", 1'000, CategoryColor::purple}};
        const VolumeInfo v = volume(10'000, 2'001);
        // At scale 1 names and sizes pass through; blue is shown as the accent colour while purple
        // stays purple, and Free has no colour.
        QCOMPARE(categorySegments(categories, v, 1.0),
                 (std::vector<CategorySegment>{{"Documents", 3, NamedColor::accent},
                                               {"Developer", 1'000, NamedColor::purple},
                                               {"Free", 2'001, std::nullopt}}));
        // 3 × 0.5 = 1.5 rounds away from zero; 1000 × 0.8 = 800.
        QCOMPARE(categorySegments(categories, v, 0.5)[0].bytes, int64_t{2});
        QCOMPARE(categorySegments(categories, v, 0.8)[1].bytes, int64_t{800});
        // Free keeps its 2,001 bytes whatever the scale.
        QCOMPARE(categorySegments(categories, v, 0.5).back().bytes, int64_t{2'001});
        // With no categories the bar still has its Free segment.
        QCOMPARE(categorySegments({}, v, 0.5), (std::vector<CategorySegment>{{"Free", 2'001, std::nullopt}}));
        // A name that is not UTF-8 is shown with a replacement character.
        QCOMPARE(categorySegments({{"Bad\xff", 1, CategoryColor::gray}}, v, 1)[0].name, std::string("Bad\uFFFD"));
    }

    // The Trash entry takes the measured trash size: it is replaced, added when the walk found
    // none, or dropped when the measure is zero. The list is then sorted by size, largest first,
    // and equal sizes keep their listed order, so a 400-byte Trash stays after Other.
    void theTrashCategoryIsTheMeasuredTrash() {
        const StorageCategory documents{"Documents", 5'000, CategoryColor::blue};
        const StorageCategory trash{"Trash", 3, CategoryColor::red};
        const StorageCategory other{"Other", 400, CategoryColor::gray};
        const struct {
            const char* name;
            std::vector<StorageCategory> categories;
            int64_t trashBytes;
            std::vector<std::pair<std::string, int64_t>> shown;
        } cases[] = {
            {"filled since the walk: larger, and sorted again", {documents, other, trash}, 4'000,
             {{"Documents", 5'000}, {"Trash", 4'000}, {"Other", 400}}},
            {"emptied since the walk: no entry", {documents, other, trash}, 0, {{"Documents", 5'000}, {"Other", 400}}},
            {"found empty by the walk, filled since", {documents, other}, 9'000,
             {{"Trash", 9'000}, {"Documents", 5'000}, {"Other", 400}}},
            {"empty before and after", {documents, other}, 0, {{"Documents", 5'000}, {"Other", 400}}},
            {"equal sizes keep their order", {documents, other, trash}, 400,
             {{"Documents", 5'000}, {"Other", 400}, {"Trash", 400}}},
        };
        for (const auto& c : cases) {
            const TableRow tableRow(c, cases);
            std::vector<std::pair<std::string, int64_t>> shown;
            for (const StorageCategory& category : withMeasuredTrash(c.categories, c.trashBytes)) {
                shown.emplace_back(category.name, category.bytes);
                // An added or resized Trash entry keeps the red category colour.
                if (category.name == "Trash") QCOMPARE(category.colorName, CategoryColor::red);
            }
            QVERIFY2(shown == c.shown, c.name);
        }
    }

    // Each span's length is width × bytes ÷ total and starts where the previous one ended;
    // negative sizes count as zero, and a zero total or a width that is zero, negative or NaN
    // gives empty spans.
    void barSpansShareTheBarWithoutLeavingIt() {
        auto seg = [](int64_t bytes) { return CategorySegment{"x", bytes, std::nullopt}; };
        const struct {
            const char* name;
            std::vector<CategorySegment> segments;
            double width;
            std::vector<BarSpan> spans;
        } cases[] = {
            {"shares", {seg(1), seg(3)}, 100, {{0, 25}, {25, 75}}},
            {"nothing counted", {seg(0), seg(0)}, 100, {{0, 0}, {0, 0}}},
            {"a negative size counts as none", {seg(-50), seg(50)}, 100, {{0, 0}, {0, 100}}},
            {"no width", {seg(1)}, 0, {{0, 0}}},
            {"a negative width", {seg(1)}, -10, {{0, 0}}},
            {"a width that is not a number", {seg(1)}, std::nan(""), {{0, 0}}},
            {"no segments", {}, 100, {}},
            {"sizes that overflow together",
             {seg(std::numeric_limits<int64_t>::max()), seg(std::numeric_limits<int64_t>::max())},
             10,
             {{0, 5}, {5, 5}}},
        };
        for (const auto& c : cases) QVERIFY2(barSpans(barSegments(c.segments), c.width) == c.spans, c.name);
        // Categories that sum to more than the volume still end at the bar's end.
        const std::vector<CategorySegment> crowded =
            categorySegments({{"A", 900, CategoryColor::blue}, {"B", 700, CategoryColor::teal}}, volume(1'000, 300), 1);
        const std::vector<BarSpan> spans = barSpans(barSegments(crowded), 190);
        QCOMPARE(spans.back().start + spans.back().length, 190.0);
        for (const BarSpan& span : spans) {
            const TableRow tableRow(span, spans);
            // The 1e-9 allowance absorbs floating rounding in the running start.
            QVERIFY(span.length >= 0 && span.start + span.length <= 190.0 + 1e-9);
        }
    }

    // Tile 1 is memory pressure: its value is the pressure rounded to a whole percent (59.9 shows
    // 60) and its fraction is pressure ÷ 100.
    void statTilesFollowTheirBoundaries() {
        // Memory pressure: 59.9 green, 60 and 79.9 orange, 80 red (on the live card 80 stays orange).
        const struct {
            double pressure;
            NamedColor tile;
            NamedColor meter;
            std::string value;
        } pressures[] = {
            {59.9, NamedColor::green, NamedColor::green, "60"},
            {60, NamedColor::orange, NamedColor::orange, "60"},
            {79.9, NamedColor::orange, NamedColor::orange, "80"},
            {80, NamedColor::red, NamedColor::orange, "80"},
        };
        for (const auto& c : pressures) {
            const TableRow tableRow(c, pressures);
            SystemSample s = sample(0);
            s.memoryPressure = c.pressure;
            const StatTileContent tile = statTiles(volume(1, 1), s, 0, 0, 1, now)[1];
            QCOMPARE(tile.tint, c.tile);
            QCOMPARE(tile.value, c.value);
            QCOMPARE(tile.unit, std::string("%"));
            QCOMPARE(tile.fraction, c.pressure / 100);
            QCOMPARE(liveMeters(s)[2].tint, c.meter);
        }

        // The daily rate starts at six hours of uptime.
        SystemSample s = sample(21'599);
        s.bytesWrittenSinceBoot = 40'000'000'000;
        // Under six hours of uptime the note gives the uptime and no rate.
        QCOMPARE(statTiles(volume(1, 1), s, 0, 0, 1, now)[2].note,
                 "Up " + s.uptimeText(now) + " \u2014 too short to project a daily rate");
        s.bootDate = now.adding(-21'600);
        // At exactly six hours, a quarter day, 40 GB written projects to 40 ÷ 0.25 = 160 GB per
        // day.
        QCOMPARE(statTiles(volume(1, 1), s, 0, 0, 1, now)[2].note, std::string("160 GB per day average"));
        s.bootDate = now.adding(-2 * 86'400);
        // Over two days the same 40 GB averages 20 GB per day.
        QCOMPARE(statTiles(volume(1, 1), s, 0, 0, 1, now)[2].note, std::string("20 GB per day average"));
        QCOMPARE(statTiles(volume(1, 1), s, 0, 0, 1, now)[2].value, std::string("40 GB"));
        // 40 GB ÷ 0.08 = 500 GB, the amount that fills the tile; 500 GB gives 1.0 and 9e14 bytes
        // is held at 1.0.
        QCOMPARE(statTiles(volume(1, 1), s, 0, 0, 1, now)[2].fraction, 0.08);
        s.bytesWrittenSinceBoot = 500'000'000'000;
        QCOMPARE(statTiles(volume(1, 1), s, 0, 0, 1, now)[2].fraction, 1.0);
        s.bytesWrittenSinceBoot = 9e14;
        QCOMPARE(statTiles(volume(1, 1), s, 0, 0, 1, now)[2].fraction, 1.0);
    }

    // Tile 0 shows free bytes with fraction free ÷ total (0 for a zero total) and the share in its
    // note; tile 3 shows the reclaimable bytes times the scale, rounded, with fraction over the
    // total, so 3 × 0.5 = 1.5 rounds to 2 bytes and 2 ÷ 10,000 = 0.0002, while 3,000 of 1,000
    // gives 3.0 uncapped. One item takes the singular word, and zero bytes read as Zero KB.
    void theFreeAndReclaimableTilesReadTheVolumeAndPlan() {
        const struct {
            const char* name;
            VolumeInfo volume;
            size_t items;
            int64_t reclaimable;
            double scale;
            StatTileContent available;
            StatTileContent reclaim;
        } cases[] = {
            {"no total", volume(0, 7'000), 3, 5'000, 1,
             {"Available", "7 KB", "", 0, NamedColor::red, "0.0% of the volume"},
             {"Reclaimable now", "5 KB", "", 0, NamedColor::accent, "3 items in the suggested plan"}},
            {"an empty plan", volume(10'000, 1'000), 0, 0, 1,
             {"Available", "1 KB", "", 0.1, NamedColor::green, "10.0% of the volume"},
             {"Reclaimable now", "Zero KB", "", 0, NamedColor::accent, "0 items in the suggested plan"}},
            {"one item; 1.5 bytes round up", volume(10'000, 1'000), 1, 3, 0.5,
             {"Available", "1 KB", "", 0.1, NamedColor::green, "10.0% of the volume"},
             {"Reclaimable now", "2 bytes", "", 0.0002, NamedColor::accent, "1 item in the suggested plan"}},
            {"more than the volume is not capped", volume(1'000, 10), 2, 3'000, 1,
             {"Available", "10 bytes", "", 0.01, NamedColor::red, "1.0% of the volume"},
             {"Reclaimable now", "3 KB", "", 3.0, NamedColor::accent, "2 items in the suggested plan"}},
        };
        for (const auto& c : cases) {
            const TableRow tableRow(c, cases);
            const auto tiles = statTiles(c.volume, sample(0), c.items, c.reclaimable, c.scale, now);
            QVERIFY2(tiles[0] == c.available, c.name);
            QVERIFY2(tiles[3] == c.reclaim, c.name);
        }
    }

    // NaN, infinite, huge, zero and negative-infinite figures must still give finite fractions and
    // readouts free of nan or inf.
    void aSampleWithoutFiguresGivesSoundTexts() {
        SystemSample broken = SystemSample::zero(now);
        broken.memoryPressure = std::nan("");
        broken.readRate = std::numeric_limits<double>::infinity();
        broken.swapUsed = 1e30;
        broken.physicalMemory = 0;
        broken.bytesWrittenSinceBoot = -std::numeric_limits<double>::infinity();
        for (const LiveMeterContent& meter : liveMeters(broken)) {
            QVERIFY2(std::isfinite(meter.fraction), meter.name.c_str());
            QVERIFY2(meter.readout.find("nan") == std::string::npos && meter.readout.find("inf") == std::string::npos,
                     meter.readout.c_str());
        }
        for (const StatTileContent& tile : statTiles(volume(0, 0), broken, 0, 0, 1, now)) {
            QVERIFY2(std::isfinite(tile.fraction), tile.label.c_str());
            QVERIFY2(tile.value.find("nan") == std::string::npos, tile.value.c_str());
        }
        // The infinite read rate counts as nothing, so throughput reads as zero.
        QCOMPARE(liveThroughput(broken), std::string("Zero KB/s"));
        QCOMPARE(wholeBytes(std::nan("")), int64_t{0});
        // Whole bytes truncate toward zero, and NaN gives 0.
        QCOMPARE(wholeBytes(-2.9), int64_t{-2});
        QCOMPARE(wholeBytes(2.9), int64_t{2});
    }

    // Read is scaled against 800 MB/s, so 400 MB/s fills half and 800 MB/s all of it; 900 MB/s of
    // writes is held at 1.0. CPU 12.4 gives 0.124 and reads 12%.
    void liveMetersScaleTheirReadings() {
        SystemSample s = sample(0);
        s.readRate = 400'000'000;
        s.writeRate = 900'000'000;
        s.memoryPressure = 60;
        s.swapUsed = 1.7;
        s.physicalMemory = 0;
        s.cpuUsage = 12.4;
        const auto meters = liveMeters(s);
        QCOMPARE(meters[0], (LiveMeterContent{"Disk read", 0.5, "400 MB/s", NamedColor::accent}));
        QCOMPARE(meters[1], (LiveMeterContent{"Disk write", 1.0, "900 MB/s", NamedColor::orange}));
        QCOMPARE(meters[2], (LiveMeterContent{"Memory pressure", 0.6, "60%", NamedColor::orange}));
        // No physical memory divides by 1: any whole byte of swap fills the meter.
        QCOMPARE(meters[3], (LiveMeterContent{"Swap", 1.0, "1 byte", NamedColor::orange}));
        QCOMPARE(meters[4], (LiveMeterContent{"CPU", 0.124, "12%", NamedColor::green}));
        s.readRate = 800'000'000;
        s.swapUsed = 4e9;
        s.physicalMemory = 16e9;
        QCOMPARE(liveMeters(s)[0].fraction, 1.0);
        // 4e9 swap of 16e9 memory gives 0.25.
        QCOMPARE(liveMeters(s)[3].fraction, 0.25);
        // Throughput adds read and write: 800 MB/s + 900 MB/s = 1.7 GB/s.
        QCOMPARE(liveThroughput(s), std::string("1.7 GB/s"));
    }

    // From six hours of uptime the footer adds a daily average: 12 GB over a quarter day is 48 GB,
    // over two days 6 GB. The nearly-full sentence follows whenever free space is under 10%, which
    // includes a zero total.
    void theLiveFooterAddsTheDailyRateAndTheNearlyFullWarning() {
        const struct {
            const char* name;
            double uptime;
            VolumeInfo volume;
            std::string daily;
            bool warned;
        } cases[] = {
            {"just too short", 21'599, volume(10'000, 1'000), "", false},
            {"six hours", 21'600, volume(10'000, 1'000), ", averaging 48 GB per day", false},
            {"two days halve it", 2 * 86'400, volume(10'000, 1'000), ", averaging 6 GB per day", false},
            {"just below 10 %", 2 * 86'400, volume(10'000, 999), ", averaging 6 GB per day", true},
            {"no total", 21'599, volume(0, 0), "", true},
        };
        for (const auto& c : cases) {
            const TableRow tableRow(c, cases);
            SystemSample s = sample(c.uptime);
            s.bytesWrittenSinceBoot = 12'000'000'000;
            const std::string expected = "Up " + s.uptimeText(now) + ", 12 GB written to the internal drive" + c.daily +
                                         "." + (c.warned ? nearlyFull : "");
            QVERIFY2(liveFooter(s, c.volume, now) == expected, c.name);
        }
    }

    void thePlanRowsAndButton() {
        // The plan row size is scaled and rounded like the tiles: 3 × 0.5 gives 2 bytes.
        QCOMPARE(planRowSize(planItem(3), 0.5), std::string("2 bytes"));
        QCOMPARE(planRowSize(planItem(3'000'000), 1), std::string("3 MB"));
        // Thinning snapshots shows "varies" whatever bytes the item carries.
        QCOMPARE(planRowSize(planItem(3'000'000, PlanAction::thinSnapshots()), 1), std::string("varies"));
        QCOMPARE(riskPill(CleanupRisk::review), (RiskPill{"Review", NamedColor::orange}));
        QCOMPARE(riskPill(CleanupRisk::safe), (RiskPill{"Safe", NamedColor::green}));

        // Plan ids are made afresh with each plan: ticks of an older plan match nothing.
        ShellHarness harness;
        OstrelStore& store = harness.store();
        const PlanItem kept = planItem(10);
        store.plan.set({kept, planItem(20)});
        store.selectedPlanItems.set({UUID::random()});
        // Only an id absent from the plan is ticked, so nothing can be approved.
        QVERIFY(!canApprovePlan(store.selectedPlan()));
        store.selectedPlanItems.set({UUID::random(), kept.id});
        // One ticked id still in the plan is enough, even beside a stale one.
        QVERIFY(canApprovePlan(store.selectedPlan()));
        store.selectedPlanItems.set({});
        QVERIFY(!canApprovePlan(store.selectedPlan()));
    }

    // The cases show the threshold as the larger of 856 and planIdeal + 376: 480 and 300 both need
    // 856, while 500 needs 876.
    void theCardsStandSideBySideFrom856Points() {
        const struct {
            int width;
            int planIdeal;
            bool sideBySide;
        } cases[] = {
            {856, 480, true}, {855, 480, false}, {856, 300, true}, {855, 0, false},
            {876, 500, true}, {875, 500, false}, {0, 480, false},
        };
        for (const auto& c : cases) {
            const TableRow tableRow(c, cases);
            QCOMPARE(dashboardSideBySide(c.width, c.planIdeal), c.sideBySide);
        }
    }
};

SPANWELL_UI_TEST(DashboardLookTest)
#include "DashboardLookTest.moc"
