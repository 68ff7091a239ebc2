/*
 * Turns scan and live system readings into the texts, colours and fractions that the overview
 * dashboard shows. It covers free space and its warning level, the health band and trend, the
 * category breakdown with the measured Trash, the four stat tiles, the plan rows, the live meters
 * and footer, and whether the cards fit side by side. Each function takes a volume, a sample, a
 * history or a list, plus the size scale and the current date where needed. Most readings pass
 * through finite, so a NaN or infinite value becomes 0 before any arithmetic.
 */
#include "screens/overview/DashboardLook.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "app/ShownSizes.h"
#include "model/Formatters.h"
#include "platform/CurrentLocale.h"
#include "platform/Localization.h"

namespace spanwell {

namespace {

// Disk rates that fill a meter of the live card.
constexpr double fullDiskRate = 800'000'000;
// Bytes written since boot that fill the meter of their tile.
constexpr double fullWrittenBytes = 500'000'000'000;
constexpr double secondsPerDay = 86'400;

// A reading that is not a number counts as 0.
double finite(double value) { return std::isfinite(value) ? value : 0; }

// Pressure below 60 is green, 60 up to under 80 is orange, and 80 and above is red.
NamedColor memoryTint(double pressure) {
    if (pressure < 60) return NamedColor::green;
    return pressure < 80 ? NamedColor::orange : NamedColor::red;
}

}  // namespace

double freePercent(const VolumeInfo& volume) {
    // A volume reporting no size gives 0 instead of dividing by zero; otherwise, for example, 50
    // GB free of 200 GB gives 25.
    if (volume.total < 1) return 0;
    return static_cast<double>(volume.free) / static_cast<double>(volume.total) * 100;
}

// An unknown size counts as nearly full, as does anything under 10% free.
bool isNearlyFull(const VolumeInfo& volume) { return volume.total < 1 || freePercent(volume) < 10; }

std::optional<NamedColor> freeSpaceColor(const VolumeInfo& volume) {
    const double p = freePercent(volume);
    // Under 5% free is red, and 5 up to under 10 is orange; at 10% or more there is no warning
    // colour.
    if (volume.total < 1 || p < 5) return NamedColor::red;
    if (p < 10) return NamedColor::orange;
    return std::nullopt;
}

std::string volumeCaption(const VolumeInfo& volume) {
    return localizedFormat("%@ \u00B7 %@", {displayText(volume.name), displayText(volume.format)});
}

std::string availableOfText(const VolumeInfo& volume) {
    return localizedFormat("available of %@", {formatBytes(volume.total)});
}

std::string freeSpaceSentence(const VolumeInfo& volume) {
    const std::string p = formatOneDecimal(freePercent(volume));
    if (isNearlyFull(volume))
        return localizedFormat("Only %@% free. macOS needs about 10% free to keep the disk fast and avoid stalls.", {p});
    return localizedFormat("%@% free. There is enough headroom for the disk to stay fast.", {p});
}

HealthBand healthBand(int64_t score) {
    // Scores up to 49 are low, 50 to 74 are middle, and 75 and above are high.
    if (score <= 49) return HealthBand::low;
    return score <= 74 ? HealthBand::middle : HealthBand::high;
}

NamedColor healthTint(HealthBand band) {
    switch (band) {
        case HealthBand::low: return NamedColor::red;
        case HealthBand::middle: return NamedColor::orange;
        case HealthBand::high: return NamedColor::green;
    }
    // Reached only for a value outside the three enumerators.
    return NamedColor::green;
}

std::string healthWord(HealthBand band) {
    switch (band) {
        case HealthBand::low: return localized("Needs attention");
        case HealthBand::middle: return localized("Could be better");
        case HealthBand::high: return localized("Healthy");
    }
    return {};
}

// For example, 73 gives 0.73; scores above 100 or below 0 pin the gauge at full or empty.
double healthGaugeFraction(int64_t score) { return std::clamp(static_cast<double>(score) / 100.0, 0.0, 1.0); }

std::string healthTrendText(const std::vector<HistorySample>& history) {
    if (history.size() < 2) return localized("First scan recorded");
    const HistorySample& first = history.front();
    const HistorySample& last = history.back();
    // Only the first and last samples count: a score of 62 followed by 70 gives a change of 8.
    const int64_t change = static_cast<int64_t>(last.healthScore) - first.healthScore;
    const std::optional<int> days = wholeDaysBetween(first.date, last.date);
    // Spans under 2 days, or with no whole-day count, read as 1 d. So 62 to 70 over 5 days gives 8
    // points in 5 d, while a same-day pair says 1 d.
    const long long n = days && *days >= 2 ? *days : 1;
    if (change != 0) return localizedFormat("%@ points in %lld d", {formatSignedCount(change), n});
    return localizedFormat("Unchanged over %lld d", {n});
}

std::vector<CategorySegment> categorySegments(const std::vector<StorageCategory>& categories,
                                              const VolumeInfo& volume, double sizeScale) {
    std::vector<CategorySegment> segments;
    segments.reserve(categories.size() + 1);
    for (const StorageCategory& category : categories)
        segments.push_back({displayText(category.name), scaledBytes(category.bytes, sizeScale), color(category.colorName)});
    // The free entry comes last and carries no colour; that missing colour is how barSegments and
    // the legend dot tell it apart.
    segments.push_back({localized("Free"), volume.free, std::nullopt});
    return segments;
}

std::vector<StorageCategory> withMeasuredTrash(std::vector<StorageCategory> categories, int64_t trashBytes) {
    // The category as the scan named it, through the same lookup.
    const std::string trash = localized("Trash");
    auto found = std::find_if(categories.begin(), categories.end(),
                              [&](const StorageCategory& category) { return category.name == trash; });
    // There are three cases. A Trash missing from the list but measured non-empty is added. A
    // listed Trash takes the measured size. A listed Trash measured empty is removed.
    if (found == categories.end()) {
        // The walk found the Trash empty; the layout gives it red.
        if (trashBytes >= 1) categories.push_back({trash, trashBytes, CategoryColor::red});
    } else if (trashBytes >= 1) {
        found->bytes = trashBytes;
    } else {
        categories.erase(found);
    }
    // The list is resorted largest first; stable_sort keeps categories of equal size in their
    // previous order.
    std::stable_sort(categories.begin(), categories.end(),
                     [](const StorageCategory& a, const StorageCategory& b) { return a.bytes > b.bytes; });
    return categories;
}

std::vector<BarSegment> barSegments(const std::vector<CategorySegment>& segments) {
    std::vector<BarSegment> bar;
    bar.reserve(segments.size());
    // The free space is laid in the quiet fill over the track.
    for (const CategorySegment& segment : segments) bar.push_back({segment.bytes, segment.color, !segment.color});
    return bar;
}

double uptimeSeconds(const SystemSample& sample, Date now) { return now.since(sample.bootDate); }

std::optional<int64_t> dailyWriteRate(const SystemSample& sample, Date now) {
    const double uptime = uptimeSeconds(sample, now);
    // Written this way, the test also turns away a NaN uptime, which fails every comparison.
    if (!(uptime >= dailyRateMinimumUptime)) return std::nullopt;
    // For example, 48 GB written over 12 hours of uptime is 0.5 days, which gives 96 GB per day.
    return wholeBytes(finite(sample.bytesWrittenSinceBoot) / (uptime / secondsPerDay));
}

std::array<StatTileContent, 4> statTiles(const VolumeInfo& volume, const SystemSample& sample, size_t planItemCount,
                                         int64_t reclaimableBytes, double sizeScale, Date now) {
    const double p = freePercent(volume);
    const double pressure = finite(sample.memoryPressure);
    const double written = finite(sample.bytesWrittenSinceBoot);
    const int64_t reclaimable = scaledBytes(reclaimableBytes, sizeScale);

    std::string dailyNote;
    if (const std::optional<int64_t> rate = dailyWriteRate(sample, now))
        dailyNote = localizedFormat("%@ per day average", {formatBytes(*rate)});
    else
        dailyNote = localizedFormat("Up %@ \u2014 too short to project a daily rate", {sample.uptimeText(now)});

    // The written meter fills at fullWrittenBytes and is capped at 1. The reclaimable meter
    // divides the scaled reclaimable bytes by the volume's unscaled total, and is 0 when the total
    // is unknown.
    return {{
        {localized("Available"), formatBytes(volume.free), "", p / 100, isNearlyFull(volume) ? NamedColor::red : NamedColor::green,
         localizedFormat("%@% of the volume", {formatOneDecimal(p)})},
        {localized("Memory pressure"), formatWholeNumber(pressure), "%", pressure / 100, memoryTint(pressure),
         localizedFormat("Swap in use %@", {formatBytes(wholeBytes(sample.swapUsed))})},
        {localized("Written since boot"), formatBytes(wholeBytes(written)), "", std::min(written / fullWrittenBytes, 1.0),
         NamedColor::purple, dailyNote},
        {localized("Reclaimable now"), formatBytes(reclaimable), "",
         volume.total >= 1 ? static_cast<double>(reclaimable) / static_cast<double>(volume.total) : 0,
         NamedColor::accent,
         localizedFormat("^[%lld item](inflect: true) in the suggested plan", {static_cast<long long>(planItemCount)})},
    }};
}

bool canApprovePlan(const std::vector<PlanItem>& selectedPlan) { return !selectedPlan.empty(); }

std::string planRowSize(const PlanItem& item, double sizeScale) {
    // Snapshot thinning has no fixed size, so its row shows "varies" instead of bytes.
    if (std::holds_alternative<PlanAction::ThinSnapshots>(item.action.value)) return localized("varies");
    return formatBytes(scaledBytes(item.bytes, sizeScale));
}

RiskPill riskPill(CleanupRisk risk) {
    // Every risk other than review is shown as Safe.
    if (risk == CleanupRisk::review) return {localized("Review"), NamedColor::orange};
    return {localized("Safe"), NamedColor::green};
}

std::array<LiveMeterContent, 5> liveMeters(const SystemSample& sample) {
    const double read = finite(sample.readRate);
    const double write = finite(sample.writeRate);
    const double pressure = finite(sample.memoryPressure);
    const double cpu = finite(sample.cpuUsage);
    const int64_t swap = wholeBytes(sample.swapUsed);
    // A physical memory figure below 1 byte is raised to 1, so the swap share never divides by
    // zero.
    const double memory = std::max(1.0, finite(sample.physicalMemory));
    // The disk meters fill at fullDiskRate and the swap meter at the size of physical memory, each
    // capped at 1. The live memory pressure meter only goes from green to orange, at 60.
    return {{
        {"Disk read", std::min(read / fullDiskRate, 1.0), formatByteRate(read), NamedColor::accent},
        {"Disk write", std::min(write / fullDiskRate, 1.0), formatByteRate(write), NamedColor::orange},
        {"Memory pressure", pressure / 100, formatWholeNumber(pressure) + "%",
         pressure < 60 ? NamedColor::green : NamedColor::orange},
        {"Swap", std::min(static_cast<double>(swap) / memory, 1.0), formatBytes(swap), NamedColor::orange},
        {"CPU", cpu / 100, formatWholeNumber(cpu) + "%", NamedColor::green},
    }};
}

std::string liveThroughput(const SystemSample& sample) {
    return formatByteRate(finite(sample.readRate) + finite(sample.writeRate));
}

std::string liveFooter(const SystemSample& sample, const VolumeInfo& volume, Date now) {
    std::string daily;
    // The daily average is left out while the uptime is too short for dailyWriteRate to give one.
    if (const std::optional<int64_t> rate = dailyWriteRate(sample, now))
        daily = localizedFormat(", averaging %@ per day", {formatBytes(*rate)});
    std::string sentence =
        localizedFormat("Up %@, %@ written to the internal drive%@.",
                        {sample.uptimeText(now), formatBytes(wholeBytes(sample.bytesWrittenSinceBoot)), daily});
    // The extra sentence appears in the same cases as isNearlyFull, including a volume of unknown
    // size.
    if (isNearlyFull(volume))
        sentence += localized(" With free space under 10% much of that is the disk working harder because it is nearly full.");
    return sentence;
}

bool dashboardSideBySide(int contentWidth, int planIdealWidth) {
    // Side by side needs room for the wider of the plan card's minimum and ideal widths, plus the
    // card spacing and the fixed live card width.
    return contentWidth >= std::max(planCardMinimumWidth, planIdealWidth) + dashboardCardSpacing + liveCardWidth;
}

}  // namespace spanwell
