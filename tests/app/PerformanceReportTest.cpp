/*
 * Tests the performance report: the monotone curve joining chart points, how series values and
 * their changes are formatted, note wrapping, the six series built from history samples and live
 * figures, the changes list, chart and axis placement, and the report view. Most checks call
 * functions on histories anchored at a fixed moment, so dates and events repeat from run to run.
 * The last two drive a PerformanceReportView through a ShellHarness, setting the store's history
 * and the live sample and reading back its cards and rows.
 */
#include <QTest>
#include <algorithm>
#include <cmath>
#include <random>

#include "app/style/Appearance.h"
#include "app/ShellHarness.h"
#include "app/ShownSizes.h"
#include "app/TableRow.h"
#include "app/TestRegistry.h"
#include "app/components/ToneLabel.h"
#include "screens/overview/EventRow.h"
#include "screens/overview/MonotoneCurve.h"
#include "screens/overview/PerformanceReportLook.h"
#include "screens/overview/PerformanceReportView.h"
#include "screens/overview/SeriesCard.h"
#include "screens/overview/SeriesChart.h"
#include "screens/overview/SeriesChartLook.h"
#include "services/Timeline.h"

using namespace spanwell;
using namespace spanwell::testing;

namespace {

// 2024-03-05 15:42 in New York.
const Date now = Date::fromUnix(1709671320.0);
// One hour in seconds; Date::adding takes seconds, as the day offsets of 86'400 below also show.
constexpr double hour = 3600;

// Memory pressure and swap are fixed; processor usage and reclaimable bytes stay unset, which the
// bare-history check relies on.
HistorySample sample(Date date, int64_t freeBytes, int healthScore = 80) {
    HistorySample s;
    s.date = date;
    s.freeBytes = freeBytes;
    s.healthScore = healthScore;
    s.memoryPressure = 40;
    s.swapBytes = 1'000'000'000;
    return s;
}

// `count` hourly samples ending an hour before `now` whose free space swings
// by 5 GB each hour, so every neighbouring pair is an event.
std::vector<HistorySample> swingingHistory(int count) {
    // For a count of 3 the dates are now − 3 h, now − 2 h and now − 1 h with 15, 20 and 15 GB
    // free, so the newest sample is an hour old and a live point at now stays apart from it.
    std::vector<HistorySample> history;
    for (int i = 0; i < count; ++i)
        history.push_back(sample(now.adding(-hour * (count - i)), i % 2 ? 20'000'000'000 : 15'000'000'000));
    return history;
}

std::vector<SeriesPoint> values(std::initializer_list<double> list) {
    std::vector<SeriesPoint> points;
    double t = 0;
    for (double v : list) points.push_back({now.adding(t++ * hour), v});
    return points;
}

// Checks that every segment joins its two points and, sampled finely, moves
// one way between their values and their x.
void checkWithinNeighbours(const std::vector<CurvePoint>& points, const char* what) {
    const std::vector<CubicSegment> segments = monotoneCurve(points);
    QVERIFY2(segments.size() == points.size() - 1, what);
    for (size_t i = 0; i < segments.size(); ++i) {
        const CubicSegment& s = segments[i];
        const CurvePoint a = points[i], b = points[i + 1];
        QVERIFY2(s.from == a && s.to == b, what);
        const double low = std::min(a.y, b.y), high = std::max(a.y, b.y);
        // The tolerances scale with magnitude but have a floor of one, so a spike of 1e15 gets a
        // slack of 1e6 while values near zero still get 1e-9.
        const double slack = 1e-9 * std::max({std::abs(low), std::abs(high), 1.0});
        const double xSlack = 1e-9 * std::max({std::abs(a.x), std::abs(b.x), 1.0});
        CurvePoint previous = a;
        // Each segment is probed at 64 evenly spaced parameters up to t = 1; t = 0 is the start
        // point itself and seeds previous.
        for (int step = 1; step <= 64; ++step) {
            const CurvePoint p = pointAt(s, step / 64.0);
            QVERIFY2(std::isfinite(p.x) && std::isfinite(p.y), what);
            QVERIFY2(p.y >= low - slack && p.y <= high + slack, what);
            QVERIFY2(p.x >= a.x - xSlack && p.x <= b.x + xSlack, what);
            // One way only: never back against the direction from a to b.
            if (b.y >= a.y) QVERIFY2(p.y >= previous.y - slack, what);
            else QVERIFY2(p.y <= previous.y + slack, what);
            // x must not step back either, which pins a zero-width segment to a single x.
            QVERIFY2(p.x >= previous.x - xSlack, what);
            previous = p;
        }
    }
}

}  // namespace

class PerformanceReportTest : public QObject {
    Q_OBJECT
private slots:
    void theCurveStaysWithinEachPairOfNeighbouringPointsOnRandomSeries() {
        // Fixed seeds make every random series reproducible, and a failure names its seed and
        // series index.
        for (unsigned seed : {1u, 7u, 42u, 2024u, 31337u, 99991u}) {
            std::mt19937 random(seed);
            std::uniform_int_distribution<int> count(2, 80);
            std::uniform_real_distribution<double> step(0.01, 40), value(-500, 500), chance(0, 1);
            for (int series = 0; series < 40; ++series) {
                std::vector<CurvePoint> points;
                double x = value(random);
                const int n = count(random);
                for (int i = 0; i < n; ++i) {
                    const double roll = chance(random);
                    double y = value(random);
                    // On the first point the flat branch cannot apply, so a roll under 0.15 falls
                    // through to the spike branch.
                    if (!points.empty() && roll < 0.15) y = points.back().y;  // a flat run
                    else if (roll < 0.2) y *= 1e15;                          // a spike
                    // A step of no width (two samples of one date) now and then.
                    if (!points.empty()) x += chance(random) < 0.1 ? 0 : step(random);
                    points.push_back({x, y});
                }
                const std::string what = "seed " + std::to_string(seed) + " series " + std::to_string(series);
                checkWithinNeighbours(points, what.c_str());
            }
        }
    }

    void theCurveIsSmoothThroughARiseAndFlatAtATurn() {
        // A rising run: the curve leaves each inner point as it arrived (one
        // tangent on both sides), and bends, unlike straight pieces.
        const std::vector<CurvePoint> rising{{0, 0}, {1, 1}, {2, 4}, {3, 9}};
        const std::vector<CubicSegment> segments = monotoneCurve(rising);
        QCOMPARE(segments.size(), size_t(3));
        for (size_t i = 0; i + 1 < segments.size(); ++i) {
            const CubicSegment& in = segments[i];
            const CubicSegment& out = segments[i + 1];
            // The slopes come from the control points: the incoming tangent is to minus control2,
            // and the outgoing tangent is control1 minus from.
            const double slopeIn = (in.to.y - in.control2.y) / (in.to.x - in.control2.x);
            const double slopeOut = (out.control1.y - out.from.y) / (out.control1.x - out.from.x);
            QVERIFY(std::abs(slopeIn - slopeOut) < 1e-9);
            QVERIFY(slopeIn > 0);
        }
        // The straight piece from (1, 1) to (2, 4) has y 2.5 at its middle; the curve must differ
        // from that by more than 0.05.
        const CurvePoint middle = pointAt(segments[1], 0.5);
        QVERIFY(std::abs(middle.y - 2.5) > 0.05);  // not the straight line's middle

        // At a peak the curve turns flat, so it cannot rise above the peak.
        const std::vector<CurvePoint> peak{{0, 0}, {1, 10}, {2, 0}};
        const std::vector<CubicSegment> sides = monotoneCurve(peak);
        // Control points level with the peak give a zero tangent there, so neither side overshoots
        // 10; a single point yields no segments.
        QCOMPARE(sides[0].control2.y, 10.0);
        QCOMPARE(sides[1].control1.y, 10.0);
        QVERIFY(monotoneCurve(std::vector<CurvePoint>{{0, 1}}).empty());
    }

    void theChangePillComparesTheFormattedTexts() {
        const struct {
            const char* name;
            std::vector<SeriesPoint> points;
            SeriesFormat format;
            const char* headline;
            const char* change;
            NamedColor color;
        } cases[] = {
            {"no point", {}, SeriesFormat::bytes, "Zero KB", "\u00B10", NamedColor::secondary},
            {"one point", values({5e9}), SeriesFormat::bytes, "5 GB", "\u00B10", NamedColor::secondary},
            {"a move below half a percent", values({41.6, 42.0}), SeriesFormat::percent, "42%", "\u00B10",
             NamedColor::secondary},
            {"bytes that fell", values({8e9, 6e9, 5e9}), SeriesFormat::bytes, "5 GB", "\u22123 GB",
             NamedColor::red},
            {"exactly no change", values({70, 90, 70}), SeriesFormat::number, "70", "\u00B10",
             NamedColor::secondary},
            {"a rise", values({70, 73}), SeriesFormat::number, "73", "+3", NamedColor::green},
            {"a percent rise", values({10, 25.4}), SeriesFormat::percent, "25%", "+15%", NamedColor::green},
            {"a few bytes differ from zero", values({1000, 1100}), SeriesFormat::bytes, "1 KB", "+100 bytes",
             NamedColor::green},
            {"a fall of less than a byte", values({5.9, 5.2}), SeriesFormat::bytes, "5 bytes", "\u00B10",
             NamedColor::secondary},
            {"a huge fall", values({9e18, -9e18}), SeriesFormat::bytes, "-9 EB", "\u22129.22 EB", NamedColor::red},
        };
        // The change is the last value minus the first, and it counts as none when its formatted
        // text is zero: a 0.4 % move prints as 0 % and a 0.7-byte fall as 0 bytes, both shown as
        // ±0. Middle values are ignored, so 70, 90, 70 is no change, and 1000 to 1100 bytes shows
        // +100 bytes though both headlines read 1 KB. The fall from 9e18 to −9e18 exceeds int64
        // and shows about 9.22 EB, the int64 maximum. Rises are green, falls red.
        for (const auto& c : cases) {
            const TableRow tableRow(c, cases);
            QVERIFY2(formatSeriesValue(c.format, latestValue(c.points)) == c.headline, c.name);
            QVERIFY2(seriesChangeText(c.points, c.format) == c.change, c.name);
            QVERIFY2(seriesChangeColor(c.points, c.format) == c.color, c.name);
        }
    }

    void aCardsNoteTakesAtMostTwoLinesOfItsWidth() {
        // Widths are measured with the caption font, so these cases rest on the platform's font
        // metrics. Wrapping is at 120 pixels and two lines; an ellipsis on the last line marks a
        // cut, an empty text still gives one line, and uncut lines rejoined with single spaces
        // must give back the original text.
        const QFont font = ToneLabel(QString(), TextStyle::caption).font();
        const QFontMetrics metrics(font);
        const struct {
            const char* text;
            int lines;
            bool cut;
        } cases[] = {
            {"Sampled", 1, false},
            {"Measured after every scan", 2, false},
            {"Free space, memory pressure and background load", 2, true},
            {"", 1, false},
        };
        for (const auto& c : cases) {
            const TableRow tableRow(c, cases);
            const QStringList lines = noteLines(QString::fromUtf8(c.text), font, 120, 2);
            QVERIFY2(lines.size() == c.lines, c.text);
            QVERIFY2(lines.back().endsWith(QChar(0x2026)) == c.cut, c.text);
            for (const QString& line : lines) {
                const TableRow tableRow(line, lines);
                QVERIFY2(metrics.horizontalAdvance(line) <= 120, c.text);
            }
            if (!c.cut) QCOMPARE(lines.join(QLatin1Char(' ')), QString::fromUtf8(c.text));
        }
    }

    void theSixSeriesAndTheirLivePoints() {
        std::vector<HistorySample> history{sample(now.adding(-2 * hour), 10'000'000'000, 70),
                                           sample(now.adding(-hour), 12'000'000'000, 75)};
        history[1].cpuUsage = 33;
        history[0].reclaimableBytes = 4'000'000'000;
        // The arguments after the history are a byte figure and its multiplier for the reclaimable
        // live point, the live processor usage, and the moment the live points carry.
        const std::vector<SeriesSpec> series = reportSeries(history, 1001, 1.5, 12.5, now);
        QCOMPARE(series.size(), size_t(6));
        const char* titles[] = {"Free space", "Health score", "Memory pressure", "Swap in use", "CPU usage",
                                "Reclaimable"};
        const NamedColor tints[] = {NamedColor::accent, NamedColor::green,  NamedColor::orange,
                                    NamedColor::purple, NamedColor::teal,   NamedColor::pink};
        for (size_t i = 0; i < 6; ++i) {
            QCOMPARE(series[i].title, std::string(titles[i]));
            QVERIFY(series[i].tint == tints[i]);
        }
        QCOMPARE(series[1].unit, std::string("/ 100"));
        // Free space gets no live point: its series is the two samples alone.
        QCOMPARE(series[0].points, (std::vector<SeriesPoint>{{history[0].date, 1e10}, {history[1].date, 1.2e10}}));
        QCOMPARE(series[1].points.back().value, 75.0);
        // The processor's series: the samples that recorded it, then the live value now.
        QCOMPARE(series[4].points, (std::vector<SeriesPoint>{{history[1].date, 33}, {now, 12.5}}));
        // Reclaimable: 1001 × 1.5 = 1501.5, rounded away from zero.
        QCOMPARE(series[5].points, (std::vector<SeriesPoint>{{history[0].date, 4e9}, {now, 1502}}));

        // Samples without the optional fields, and no plan: the live points alone.
        const std::vector<SeriesSpec> bare = reportSeries(swingingHistory(3), 0, 1, 7, now);
        // Each series is then just its live point, 7 for the processor and 0 × 1 = 0 for
        // reclaimable, and a one-point series reports no change.
        QCOMPARE(bare[4].points, (std::vector<SeriesPoint>{{now, 7}}));
        QCOMPARE(bare[5].points, (std::vector<SeriesPoint>{{now, 0}}));
        QCOMPARE(seriesChangeText(bare[4].points, bare[4].format), std::string("\u00B10"));
    }

    void theChangesListKeepsTheTwentyNewest() {
        const std::vector<HistorySample> history = swingingHistory(26);
        const std::vector<TimelineEvent> all = timelineEvents(history);
        // 26 samples give 25 neighbouring pairs, each an event; the view keeps the 20 newest,
        // newest first. 21 samples give exactly 20 events and 20 give 19, so the limit cuts only
        // when more than 20 exist.
        QCOMPARE(all.size(), size_t(25));
        const std::vector<TimelineEvent> shown = shownEvents(history);
        QCOMPARE(shown.size(), size_t(20));
        for (size_t i = 0; i < shown.size(); ++i) QCOMPARE(shown[i].date, all[i].date);
        QCOMPARE(shown.front().date, history.back().date);
        QCOMPARE(shownEvents(swingingHistory(21)).size(), size_t(20));
        QCOMPARE(shownEvents(swingingHistory(20)).size(), size_t(19));
    }

    void anEventRowShowsItsDeltaAndSeverity() {
        const struct {
            int delta;
            const char* text;
            NamedColor color;
        } deltas[] = {{0, "+0", NamedColor::secondary},
                      {1, "+1", NamedColor::green},
                      {3, "+3", NamedColor::green},
                      {-4, "\u22124", NamedColor::secondary}};
        // Zero prints as "+0"; a negative delta prints with a minus sign yet stays secondary
        // rather than red, and only positive deltas are green.
        for (const auto& d : deltas) {
            const TableRow tableRow(d, deltas);
            QCOMPARE(eventDeltaText(d.delta), std::string(d.text));
            QVERIFY(eventDeltaColor(d.delta) == d.color);
        }
        const std::pair<TimelineEvent::Severity, NamedColor> severities[] = {
            {TimelineEvent::Severity::good, NamedColor::green},
            {TimelineEvent::Severity::warning, NamedColor::orange},
            {TimelineEvent::Severity::critical, NamedColor::red},
            {TimelineEvent::Severity::neutral, NamedColor::secondary}};
        for (const auto& [severity, color] : severities) QVERIFY(severityColor(severity) == color);

        TimelineEvent event;
        event.date = now;
        event.title = "Free space dropped";
        event.detail = "−5 GB";
        event.delta = -4;
        EventRow row(event);
        // The row shows month and day only, taken in the machine's time zone.
        QCOMPARE(row.dateText(), QStringLiteral("Mar 5"));
        QCOMPARE(row.deltaText(), QStringLiteral("\u22124"));
    }

    void aChartPlacesAnyHistoryInsideItsPlot() {
        // The plot spans x 0 to 300 and y 2 to 62, so its bottom is 62 and its centre (150, 32).
        const QRectF plot(0, 2, 300, 60);
        std::vector<SeriesPoint> ninetyDays;
        // 2160 hourly points ending an hour before now.
        for (int i = 0; i < 90 * 24; ++i) ninetyDays.push_back({now.adding(-hour * (90 * 24 - i)), 1e9 + i});
        const struct {
            const char* name;
            std::vector<SeriesPoint> points;
        } cases[] = {
            {"ninety days hourly", ninetyDays},
            {"one repeated value", values({5, 5, 5, 5})},
            {"duplicate dates", {{now, 1}, {now, 9}, {now, 4}, {now.adding(hour), 2}}},
            {"one date only", {{now, 1}, {now, 3}}},
            {"huge values", values({9.2e18, -9.2e18, 1e308, -1e308})},
            {"samples in the future", {{now, 1}, {now.adding(86'400 * 400), 2}, {now.adding(86'400 * 800), 3}}},
            {"dates out of order", {{now.adding(hour), 1}, {now, 2}}},
            {"not numbers left out", {{now, std::nan("")}, {Date::fromUnix(INFINITY), 3}, {now, 4}}},
        };
        for (const auto& c : cases) {
            const TableRow tableRow(c, cases);
            // The cases include NaN values and an infinite date, which must be dropped yet leave
            // points, stacked dates that must not move x backwards, and values near ±1e308 that
            // must not overflow the scale.
            const std::vector<CurvePoint> placed = plotPoints(c.points, plot);
            QVERIFY2(!placed.empty(), c.name);
            for (size_t i = 0; i < placed.size(); ++i) {
                const CurvePoint& p = placed[i];
                QVERIFY2(std::isfinite(p.x) && std::isfinite(p.y), c.name);
                QVERIFY2(p.x >= plot.left() && p.x <= plot.right(), c.name);
                QVERIFY2(p.y >= plot.top() - 1e-9 && p.y <= plot.bottom() + 1e-9, c.name);
                if (i > 0) QVERIFY2(p.x >= placed[i - 1].x, c.name);
            }
            // The placed points go through the same curve check, so duplicate x values and extreme
            // placements must still give bounded segments.
            checkWithinNeighbours(placed, c.name);
        }
        // No value axis forced to zero: the lowest value stands on the bottom, the highest at the top.
        const std::vector<CurvePoint> narrow = plotPoints(values({1000, 1010, 1005}), plot);
        // Screen y grows downward: 1000 lands on the bottom at 62 and 1010 on the top at 2.
        QCOMPARE(narrow[0].y, plot.bottom());
        QCOMPARE(narrow[1].y, plot.top());
        // One value, or one date: halfway.
        QCOMPARE(plotPoints(values({5, 5}), plot)[0].y, plot.center().y());
        QCOMPARE(plotPoints(std::vector<SeriesPoint>{{now, 1}}, plot)[0].x, plot.center().x());
    }

    void theTimeAxisNamesAtMostFourDatesThatDoNotOverlap() {
        const struct {
            const char* name;
            Date first, last;
        } cases[] = {
            {"two hours", now, now.adding(2 * hour)},
            {"a week", now.adding(-7 * 86'400), now},
            {"thirty days", now.adding(-30 * 86'400), now},
            {"ninety days", now.adding(-90 * 86'400), now},
            {"reversed", now, now.adding(-10 * 86'400)},
            {"centuries", Date::fromUnix(-1e12), Date::fromUnix(1e12)},
        };
        for (const auto& c : cases) {
            const TableRow tableRow(c, cases);
            // Reversed and centuries-wide ranges must still give one to four strictly increasing
            // dates.
            const std::vector<Date> dates = axisDates(c.first, c.last);
            QVERIFY2(!dates.empty() && dates.size() <= 4, c.name);
            for (size_t i = 1; i < dates.size(); ++i) QVERIFY2(dates[i - 1] < dates[i], c.name);
        }
        // Thirty days: four midnights, a whole number of days apart, within the range.
        const std::vector<Date> month = axisDates(now.adding(-30 * 86'400), now);
        QCOMPARE(month.size(), size_t(4));
        QVERIFY(month.front() >= now.adding(-30 * 86'400) && month.back() <= now);

        const struct {
            const char* name;
            std::vector<AxisLabel> labels;
            std::vector<std::optional<double>> lefts;
        } placements[] = {
            {"apart", {{20, 30}, {100, 30}, {180, 30}}, {5, 85, 165}},
            {"too close: the later one goes", {{50, 40}, {70, 40}, {150, 40}}, {30, std::nullopt, 130}},
            {"held inside the width", {{195, 40}}, {160}},
            {"wider than the chart", {{10, 400}}, {0}},
        };
        // Each label is a centre and a width, so {20, 30} starts at 5. In the second case 30–70
        // and 50–90 overlap, so the later label is dropped as nullopt, and 150 then starts at 130.
        // A label at 195 with width 40 would end at 215, so it moves left to start at 160; one
        // wider than 200 starts at 0.
        for (const auto& p : placements)
            QVERIFY2(placeAxisLabels(p.labels, 200, 8) == p.lefts, p.name);
    }

    void theReportShowsTheEmptyStateBelowTwoSamples() {
        for (int count : {0, 1}) {
            // With zero or one sample no chart is drawn, and the changes list holds a single
            // message label instead of event rows.
            ShellHarness harness(true);
            harness.store().history.set(swingingHistory(count));
            PerformanceReportView view(harness.context());
            QVERIFY(view.showsEmptyState());
            const QList<QWidget*> rows = view.eventRows();
            QCOMPARE(rows.size(), 1);
            auto* none = qobject_cast<ToneLabel*>(rows[0]);
            QVERIFY(none);
            QCOMPARE(none->text(), QStringLiteral("No significant change recorded yet."));
        }
    }

    void theReportChartsTwoOrMoreSamplesAndFollowsTheLiveSample() {
        ShellHarness harness(true);
        SystemSample live = SystemSample::zero(now);
        live.cpuUsage = 21;
        harness.showSample(live);
        // The live sample is shown before the history is set; swingingHistory records no processor
        // usage, so the CPU card's only point is the live 21 %, with no change.
        harness.store().history.set(swingingHistory(2));
        PerformanceReportView view(harness.context());
        QVERIFY(!view.showsEmptyState());
        const std::vector<SeriesCard*>& cards = view.seriesCards();
        QCOMPARE(cards.size(), size_t(6));
        // The first four cards chart only the two history samples.
        for (int i = 0; i < 4; ++i) QCOMPARE(cards[i]->chart()->charted().size(), size_t(2));
        QCOMPARE(cards[4]->valueText(), QStringLiteral("21%"));
        QCOMPARE(cards[4]->changeText(), QStringLiteral("\u00B10"));
        // Two samples make one pair and so one event row.
        QCOMPARE(view.eventRows().size(), 1);
        QVERIFY(qobject_cast<EventRow*>(view.eventRows()[0]));

        live.cpuUsage = 64;
        harness.showSample(live);
        // The card is read only after ShellHarness::deliver(), as is the history change below.
        ShellHarness::deliver();
        QCOMPARE(cards[4]->valueText(), QStringLiteral("64%"));

        // A longer history: the list keeps the twenty newest, newest on top.
        const std::vector<HistorySample> history = swingingHistory(26);
        harness.store().history.set(history);
        ShellHarness::deliver();
        const QList<QWidget*> rows = view.eventRows();
        QCOMPARE(rows.size(), 20);
        QCOMPARE(qobject_cast<EventRow*>(rows[0])->dateText(), QString::fromStdString(eventDateText(history.back().date)));
        // All 26 samples are charted, while the list stops at 20.
        QCOMPARE(cards[0]->chart()->charted().size(), size_t(26));
    }
};

SPANWELL_UI_TEST(PerformanceReportTest)
#include "PerformanceReportTest.moc"
