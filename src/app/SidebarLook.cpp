/*
 * Maps each screen and the store's values to what the sidebar draws: a row's symbol and tint, the
 * badge at the row's end, and the footer's status text and dot colour. The functions hold no state
 * and only read the store, so the sidebar can call them again on every refresh.
 */
#include "app/SidebarLook.h"

#include "app/ShownSizes.h"
#include "model/Formatters.h"
#include "platform/CurrentLocale.h"
#include "platform/Localization.h"

namespace spanwell {

SidebarRowLook sidebarRowLook(Screen screen) {
    switch (screen) {
    case Screen::dashboard: return {"gauge.with.dots.needle.bottom.50percent", NamedColor::accent};
    case Screen::report: return {"chart.bar.xaxis", NamedColor::purple};
    case Screen::browse: return {"folder", NamedColor::accent};
    case Screen::largeFiles: return {"clock.arrow.circlepath", NamedColor::orange};
    case Screen::duplicates: return {"doc.on.doc", NamedColor::teal};
    case Screen::temporary: return {"trash", NamedColor::pink};
    case Screen::apps: return {"square.grid.2x2", NamedColor::indigo};
    case Screen::snapshots: return {"clock.badge.checkmark", NamedColor::yellow};
    case Screen::ssd: return {"internaldrive", NamedColor::green};
    }
    // Reached only with a value outside the listed cases; it gives the browse row's look.
    return {"folder", NamedColor::accent};
}

std::string badgeText(Screen screen, const OstrelStore& store, Date now) {
    // No row gets a badge before the first scan has finished, whatever else the store holds.
    if (!store.hasScanned.get()) return {};
    // Plain digits, no grouping: a count of 1234 reads 1234.
    const auto count = [](size_t n) { return n == 0 ? std::string() : std::to_string(n); };
    const ScanResult& scan = store.scan.get();
    switch (screen) {
    case Screen::largeFiles: return count(scan.largeFiles.size());
    case Screen::duplicates: return count(store.duplicates->size());
    // The unused-app count depends on now, which the header defaults to the current time.
    case Screen::apps: return count(scan.unusedApps(now).size());
    case Screen::snapshots: return count(scan.snapshots.size());
    case Screen::temporary: {
        // Tested before scaling: a byte that scales to zero still shows a badge.
        const int64_t bytes = store.tempItemsBytes();
        if (bytes < 1) return {};
        // For example, 3 bytes at a sizeScale of 0.1 give 0.3, which rounds to 0; the badge still
        // shows, formatted from 0.
        return formatBytes(scaledBytes(bytes, store.sizeScale()));
    }
    case Screen::dashboard:
    case Screen::report:
    case Screen::browse:
    case Screen::ssd: return {};
    }
    return {};
}

std::string statusText(const OstrelStore& store) {
    if (store.scanState->isRunning()) return localized("Scanning…");
    // The running check comes first, so a rescan after a finished scan shows Scanning… and not the
    // last scan's time.
    if (store.hasScanned.get()) return localizedFormat("Last scan %@", {formatShortTime(store.scan->scannedAt)});
    return localized("Idle");
}

NamedColor statusDotColor(const ScanState& state) {
    // Only a running scan is orange; idle, failed and cancelled states are all green.
    return state.isRunning() ? NamedColor::orange : NamedColor::green;
}

}  // namespace spanwell
