/*
 * Builds the display texts, ages and colours of the scan result records. Every age goes through
 * wholeMonthsSince, which turns anything under a month, or any month count the calendar cannot
 * give, into 0. The volume badge and tint both use isNearlyFull but test in different orders: the
 * badge tests boot first and the tint tests fullness first. A nearly full boot volume is therefore
 * badged Boot but tinted red.
 */
#include "model/ScanRecords.h"

#include <algorithm>

#include "model/Formatters.h"
#include "base/SaturatingMath.h"
#include "platform/CurrentLocale.h"
#include "platform/Localization.h"

namespace spanwell {

namespace {

// Used share strictly above 90 %; a volume of unknown size is never nearly full.
bool isNearlyFull(const VolumeInfo& volume) {
    if (volume.total <= 0) return false;
    // In floating point so that a damaged `free` cannot overflow the subtraction.
    double used = std::max(static_cast<double>(volume.total) - static_cast<double>(volume.free), 0.0);
    // Example: total 100 GB and free 9 GB give 0.91, which is nearly full; free 10 GB gives
    // exactly 0.9, which is not. If free exceeds total, used is held at 0.
    return used / static_cast<double>(volume.total) > 0.9;
}

}  // namespace

int wholeMonthsSince(Date since, Date now) {
    std::optional<int> months = wholeMonthsBetween(since, now);
    // A negative count (when since lies after now) and a missing count both become 0.
    return months && *months >= 1 ? *months : 0;
}

std::string LargeFile::name() const { return url.lastPathComponent(); }

int LargeFile::monthsSinceAccess(Date now) const { return wholeMonthsSince(lastAccess, now); }

std::string LargeFile::ageText(Date now) const {
    int months = monthsSinceAccess(now);
    if (months == 0) return "This month";
    if (months == 1) return "1 month";
    if (months < 12) return std::to_string(months) + " months";
    if (months < 24) return "1 year";
    // Integer division: 35 months gives "2 years". Counts from 12 to 23 already returned "1 year"
    // above.
    return std::to_string(months / 12) + " years";
}

void sortLargeFilesBySize(std::vector<LargeFile>& files) {
    std::stable_sort(files.begin(), files.end(), [](const LargeFile& a, const LargeFile& b) { return a.bytes > b.bytes; });
}

int64_t InstalledApp::totalBytes() const {
    return saturatingAdd(bytes, supportBytes);
}

std::string InstalledApp::lastOpenedText() const {
    // This is checked first because an unknown use also leaves lastOpened empty, which would
    // otherwise read as "Never".
    if (lastOpenedUnknown) return localized("Unknown");
    if (!lastOpened) return localized("Never");
    return formatDateSkeleton(*lastOpened, "MMMy");
}

int InstalledApp::monthsSinceOpened(Date now) const {
    // An unknown use returns 0 here, before an empty lastOpened could give 999.
    if (lastOpenedUnknown) return 0;
    return lastOpened ? wholeMonthsSince(*lastOpened, now) : 999;
}

std::string InstalledApp::agentsText() const {
    if (backgroundAgents == 0) return localized("None");
    // The cast matches the %lld in the format.
    return localizedFormat("^[%lld agent](inflect: true)", {static_cast<long long>(backgroundAgents)});
}

std::string InstalledApp::detailText() const {
    std::string text = version.empty() ? localized("Application") : localizedFormat("Version %@", {version});
    // The suffix appears only when supportBytes is positive; zero or a negative value adds
    // nothing.
    if (supportBytes >= 1) text += localizedFormat(" \u00B7 %@ of support files", {formatBytes(supportBytes)});
    return text;
}

std::string LoginItem::kindText() const { return localized(isUserScoped ? "User agent" : "System agent"); }

std::string Snapshot::dateText() const { return formatDateSkeleton(date, "MMMdjmm"); }

std::string VolumeInfo::subtitle() const {
    std::string text = format;
    text += " \u00B7 ";
    text += localized(isInternal ? "Internal" : "External");
    if (isReadOnly) text += " \u00B7 " + localized("read-only");
    return text;
}

std::string VolumeInfo::badge() const {
    // This is checked before fullness, so the boot volume is always badged "Boot".
    if (isBoot) return "Boot";
    if (isNearlyFull(*this)) return "Critical";
    if (isInternal) return "Internal";
    return "Mounted";
}

NamedColor VolumeInfo::tint() const {
    // Fullness comes before boot here, so a nearly full boot volume turns red.
    if (isNearlyFull(*this)) return NamedColor::red;
    if (isBoot) return NamedColor::accent;
    if (isInternal) return NamedColor::secondary;
    return NamedColor::green;
}

}  // namespace spanwell
