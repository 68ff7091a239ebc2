#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "app/components/SegmentedBarLayout.h"
#include "base/Date.h"
#include "model/CategoryColor.h"
#include "model/NamedColor.h"
#include "model/ScanRecords.h"
#include "services/SystemSample.h"

namespace spanwell {

class Settings;
struct ScanResult;

// What the tray icon says of the disk: the free space of the scanned boot
// volume while it is known and shown, else the disk's write rate while that
// is shown, else nothing. A tray shows no text beside its icon, so the
// tooltip says what the label shows, and the name alone when it shows nothing.
struct MenuBarLabel {
    int64_t free = 0;
    double writeRate = 0;
    bool showFreeSpace = true;
    bool showRate = true;

    bool showsFreeSpace() const;
    // The free space while it is known and shown, else the write rate while
    // that is shown, else nothing.
    std::optional<std::string> shownText() const;
    // "Spanwell — <bytes> free", whatever the label shows.
    std::string accessibilityLabel() const;
    // "Spanwell — <bytes> free", "Spanwell — disk write <rate>" or "Spanwell".
    std::string toolTip() const;
};

// The label from the scan's boot volume, the live sample and the two settings
// the two tray settings (on unless false is stored).
MenuBarLabel makeMenuBarLabel(const ScanResult& scan, const SystemSample& sample, const Settings& settings);

// The panel's header: the volume's name, the live or scanning mark, and the
// free space with its share.
struct PanelHeader {
    std::string caption;      // the volume's name, or "No scan yet"
    std::string statusText;   // "scanning" or "live"
    NamedColor statusColor;   // orange while scanning, else green
    std::string freeText;     // "—" while the free space is unknown
    bool freeIsLow = false;   // red: no capacity known, or below 10 % free
    std::optional<std::string> shareText;  // "free · 27.6%", only with a known capacity

    friend bool operator==(const PanelHeader&, const PanelHeader&) = default;
};

PanelHeader panelHeader(bool hasScanned, bool scanning, const VolumeInfo& volume);

// One segment of the space bar: a category in its colour, or the rest of the
// volume (no colour).
struct SpaceSegment {
    std::string label;  // "Size" for a category, "Rest" for the rest
    int64_t value = 0;
    std::optional<CategoryColor> color;

    friend bool operator==(const SpaceSegment&, const SpaceSegment&) = default;
};

// The first six categories, then the rest of the volume (never below 0);
// nothing before a scan or for a scan without categories.
std::vector<SpaceSegment> spaceSegments(bool hasScanned, const ScanResult& scan);
// The bar's segments, in order: each category in its colour, the rest in none.
std::vector<BarSegment> barSegments(const std::vector<SpaceSegment>& segments);

// One live figure of the panel.
struct LiveMeter {
    std::string name;
    double fraction = 0;  // passed on as it is: the meter clamps it
    std::string readout;
    NamedColor tint = NamedColor::accent;

    friend bool operator==(const LiveMeter&, const LiveMeter&) = default;
};

// Memory pressure (when shown), swap against physical memory, disk write and
// read against 800,000,000 bytes per second, and processor load.
std::vector<LiveMeter> liveMeters(const SystemSample& sample, bool showMemory);

// The panel's actions, in order, with their trailing texts.
enum class PanelAction { rescan, cleanApproved, emptyTrash, openMain, quit };

struct PanelActionRow {
    PanelAction action;
    std::string title;
    std::string trailing;

    friend bool operator==(const PanelActionRow&, const PanelActionRow&) = default;
};

std::vector<PanelActionRow> panelActions(bool scanning, int64_t selectedPlanBytes, int64_t trashBytes);

// "Last scan <time>" or "Not scanned yet".
std::string panelStatusText(bool hasScanned, Date scannedAt);

}  // namespace spanwell
