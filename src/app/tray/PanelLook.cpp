/*
 * Pure functions that turn the scan result, the live sample and the settings into the texts,
 * colours and fractions of the tray icon and its panel. Nothing here holds state: MenuBarPanel
 * calls them on each refresh and compares their results, with the structs' equality, to decide
 * what to rebuild. Texts are either localized or passed through this build's wording as they
 * stand.
 */
#include "app/tray/PanelLook.h"

#include <algorithm>
#include <cmath>

#include "base/SaturatingMath.h"
#include "model/Formatters.h"
#include "model/UserSettings.h"
#include "platform/CurrentLocale.h"
#include "platform/Localization.h"
#include "platform/PlatformWording.h"
#include "platform/Settings.h"
#include "scan/ScanResult.h"

namespace spanwell {

namespace {

// A disk rate of this many bytes per second fills its meter: 400,000,000 gives 0.5.
constexpr double fullDiskRate = 800'000'000;
// Only this many categories get a segment of their own.
constexpr size_t barCategories = 6;

// A text the panel shows as it stands (not translated), in this build's wording.
std::string asItStands(std::string_view text) { return std::string(linuxWording(text)); }

}  // namespace

// A free space of 0 counts as unknown, so the label falls back to the write rate.
bool MenuBarLabel::showsFreeSpace() const { return free > 0 && showFreeSpace; }

std::optional<std::string> MenuBarLabel::shownText() const {
    if (showsFreeSpace()) return formatBytes(free);
    if (showRate) return formatByteRate(writeRate);
    return std::nullopt;
}

std::string MenuBarLabel::accessibilityLabel() const {
    // Always names the free space, even while the label shows the write rate or nothing.
    return localizedFormat("Spanwell \u2014 %@ free", {formatBytes(free)});
}

std::string MenuBarLabel::toolTip() const {
    if (showsFreeSpace()) return accessibilityLabel();
    if (showRate) return localizedFormat("Spanwell \u2014 disk write %@", {formatByteRate(writeRate)});
    return localized("Spanwell");
}

MenuBarLabel makeMenuBarLabel(const ScanResult& scan, const SystemSample& sample, const Settings& settings) {
    return {scan.volume.free, sample.writeRate, settings.get(setting::menuBarFreeSpace),
            settings.get(setting::menuBarRate)};
}

PanelHeader panelHeader(bool hasScanned, bool scanning, const VolumeInfo& volume) {
    PanelHeader header;
    header.caption = hasScanned ? localizedFormat("%@", {volume.name}) : localized("No scan yet");
    header.statusText = localized(scanning ? "scanning" : "live");
    header.statusColor = scanning ? NamedColor::orange : NamedColor::green;
    header.freeText = volume.free < 1 ? "\u2014" : formatBytes(volume.free);
    // A capacity below 1 gives a share of 0, so there is no division by zero. Example: 276 free of
    // 1000 gives 27.6, which is not low.
    const double share = volume.total >= 1 ? double(volume.free) / double(volume.total) * 100 : 0;
    // With no capacity known the header is marked low, and no share text is set.
    header.freeIsLow = volume.total < 1 || share < 10;
    if (volume.total >= 1) header.shareText = "free \u00B7 " + formatOneDecimal(share) + "%";
    return header;
}

std::vector<SpaceSegment> spaceSegments(bool hasScanned, const ScanResult& scan) {
    if (!hasScanned || scan.categories.empty()) return {};
    std::vector<SpaceSegment> segments;
    int64_t shown = 0;
    const size_t count = std::min(barCategories, scan.categories.size());
    for (size_t i = 0; i < count; ++i) {
        const StorageCategory& category = scan.categories[i];
        segments.push_back({"Size", category.bytes, category.colorName});
        shown = saturatingAdd(shown, category.bytes);
    }
    // Categories past the sixth fall into the rest. The sums saturate instead of overflowing, and
    // a negative rest shows as 0.
    const int64_t rest = saturatingSubtract(scan.volume.total, shown);
    segments.push_back({"Rest", rest < 1 ? 0 : rest, std::nullopt});
    return segments;
}

std::vector<BarSegment> barSegments(const std::vector<SpaceSegment>& segments) {
    std::vector<BarSegment> bar;
    bar.reserve(segments.size());
    for (const SpaceSegment& segment : segments)
        bar.push_back({segment.value, segment.color ? std::optional<NamedColor>(color(*segment.color)) : std::nullopt});
    return bar;
}

std::vector<LiveMeter> liveMeters(const SystemSample& sample, bool showMemory) {
    std::vector<LiveMeter> meters;
    if (showMemory)
        meters.push_back({asItStands("Memory pressure"), sample.memoryPressure / 100,
                          formatWholeNumber(sample.memoryPressure) + "%",
                          sample.memoryPressure < 60 ? NamedColor::green : NamedColor::orange});
    // Swap in use against the machine's memory, not against the swap's size.
    const int64_t swapUsed = saturatingRound(std::trunc(sample.swapUsed));
    meters.push_back({asItStands("Swap in use"),
                      std::min(1.0, double(swapUsed) / std::max(1.0, sample.physicalMemory)), formatBytes(swapUsed),
                      NamedColor::orange});
    meters.push_back({asItStands("Disk write"), std::min(1.0, sample.writeRate / fullDiskRate),
                      formatByteRate(sample.writeRate), NamedColor::accent});
    meters.push_back({asItStands("Disk read"), std::min(1.0, sample.readRate / fullDiskRate),
                      formatByteRate(sample.readRate), NamedColor::accent});
    meters.push_back({asItStands("CPU"), sample.cpuUsage / 100, formatWholeNumber(sample.cpuUsage) + "%",
                      NamedColor::green});
    return meters;
}

std::vector<PanelActionRow> panelActions(bool scanning, int64_t selectedPlanBytes, int64_t trashBytes) {
    return {
        {PanelAction::rescan, asItStands("Rescan this Mac"), scanning ? asItStands("running") : ""},
        {PanelAction::cleanApproved, asItStands("Clean approved items"),
         selectedPlanBytes >= 1 ? formatBytes(selectedPlanBytes) : ""},
        {PanelAction::emptyTrash, asItStands("Empty the Trash"), trashBytes >= 1 ? formatBytes(trashBytes) : ""},
        {PanelAction::openMain, asItStands("Open Spanwell"), ""},
        {PanelAction::quit, asItStands("Quit Spanwell"), asItStands("\u2318Q")},
    };
}

std::string panelStatusText(bool hasScanned, Date scannedAt) {
    // The time is shown only after a scan; before one, the fixed text replaces it.
    if (hasScanned) return localizedFormat("Last scan %@", {formatShortTime(scannedAt)});
    return localized("Not scanned yet");
}

}  // namespace spanwell
