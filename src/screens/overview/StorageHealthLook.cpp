/*
 * Turns the scanned volume, the device facts, the plan's reclaimable bytes and the live sample
 * into the storage health screen's figures and texts. storageHealth first computes the numbers
 * (free share, used bytes, uptime, daily write average, low space), then the texts built from
 * them. writeNarrative reads freePercent and dailyWriteAverage from the health it is given, so it
 * has to run after those are set. Missing or damaged figures, such as a zero total or a non-finite
 * uptime, come out as zeros, not as errors.
 */
#include "screens/overview/StorageHealthLook.h"

#include <cmath>

#include "app/ShownSizes.h"
#include "base/SaturatingMath.h"
#include "model/Formatters.h"
#include "platform/CurrentLocale.h"
#include "platform/Localization.h"
#include "services/StorageDevice.h"

namespace spanwell {

namespace {

// A device fact as shown: one the scan has no word for (an old saved scan, a
// scan before the device was read) reads as the engine's unknown fact.
std::string deviceText(const std::string& fact) { return fact.empty() ? std::string(unknownDeviceFact) : fact; }

}  // namespace

// Takes the partly filled health: it reads dailyWriteAverage and freePercent, not just the input.
std::string writeNarrative(const StorageHealth& health, const StorageHealthInput& input) {
    const VolumeInfo& volume = input.volume;
    std::string text = localizedFormat("Since booting %@ ago this Mac has written %@ to the internal drive.",
                                       {input.sample.uptimeText(input.now),
                                        formatBytes(wholeBytes(input.sample.bytesWrittenSinceBoot))});
    // Without an average the narrative stops after the first sentence, so no projection is made.
    if (!health.dailyWriteAverage) {
        text += localized(" A daily average needs at least six hours of uptime to mean anything, so Spanwell is not "
                          "projecting one yet.");
        return text;
    }
    const double daily = *health.dailyWriteAverage;
    text += localizedFormat(" That averages %@ per day.", {formatBytes(wholeBytes(daily))});
    // An unknown size counts as nearly full, just as it counts as low space in storageHealth.
    if (volume.total < 1 || health.freePercent < nearlyFullPercent)
        text += localized(" A large share of it is the disk working harder because it is nearly full.");
    // Guards the division below against zero and negative figures.
    if (volume.free > 0 && daily > 0) {
        // Example: 50 GB free at 5 GB a day gives 10 days, which reads "about 10 days"; 2 GB free
        // gives 0.4, which reads "within a day"; 400 GB free gives 80, which is at least
        // projectionDays, so nothing is added.
        const double days = static_cast<double>(volume.free) / daily;
        // Under a day left, a count of days would read "about 0 days".
        if (days < 1)
            text += localizedFormat(
                " At this rate the remaining %@ would be consumed within a day if nothing were freed.",
                {formatBytes(volume.free)});
        else if (days < projectionDays)
            text += localizedFormat(
                " At this rate the remaining %@ would be consumed in about ^[%lld day](inflect: true) if nothing were "
                "freed.",
                {formatBytes(volume.free), static_cast<long long>(std::llround(days))});
    }
    return text;
}

StorageHealth storageHealth(const StorageHealthInput& input) {
    const VolumeInfo& volume = input.volume;
    const DeviceInfo& device = input.device;
    const SystemSample& sample = input.sample;
    StorageHealth health;
    const double total = static_cast<double>(volume.total);
    const double free = static_cast<double>(volume.free);
    // In floating point, so that damaged figures cannot overflow.
    health.freePercent = volume.total < 1 ? 0 : free / total * 100;
    // A saturating subtraction keeps extreme figures from wrapping around; when free exceeds
    // total, the result falls below 1 and is clamped to 0.
    const int64_t used = saturatingSubtract(volume.total, volume.free);
    health.usedBytes = used < 1 ? 0 : used;
    health.usedFraction = volume.total < 1 ? 0 : static_cast<double>(health.usedBytes) / total;
    health.uptime = input.now.since(sample.bootDate);
    // A non-finite uptime is treated as zero, which also leaves the daily average unset.
    if (!std::isfinite(health.uptime)) health.uptime = 0;
    if (health.uptime >= dailyAverageUptime)
        health.dailyWriteAverage = sample.bytesWrittenSinceBoot / (health.uptime / 86'400);
    health.reclaimableEstimate = scaledBytes(input.reclaimableBytes, input.sizeScale);
    // Example: 12% free is below the 15% threshold, so lowSpace is set; an unknown size always
    // counts as low.
    health.lowSpace = volume.total < 1 || health.freePercent < lowSpacePercent;

    health.deviceCaption = localizedFormat("%@ \u00B7 %@", {deviceText(device.model), deviceText(device.protocolName)});
    health.freePercentText = formatOneDecimal(health.freePercent);
    health.usedText = localizedFormat("%@ used", {formatBytes(health.usedBytes)});
    // The gauge's other end names the free space, as the dashboard does: the
    // one capacity on the screen is the drive's, among the facts.
    health.freeText = localizedFormat("%@ free", {formatBytes(volume.free)});
    // Runs only now, after freePercent and dailyWriteAverage are set, because the narrative reads
    // both.
    health.narrative = writeNarrative(health, input);

    const std::string uptimeText = sample.uptimeText(input.now);
    // The six facts are in card order; StorageHealthView fills its six cards by index.
    health.facts = {
        {localized("Model"), deviceText(device.model), localized(device.isSSD ? "Solid state" : "Rotational")},
        {localized("Capacity"), formatBytes(device.capacity), localized("As reported by IOKit")},
        {localized("SMART status"), deviceText(device.smartStatus),
         // Only a verdict came from the controller.
         localized(isSMARTVerdict(device.smartStatus) ? "Reported by the controller"
                                                      : "The drive's verdict could not be read")},
        {localized("Written since boot"), formatBytes(wholeBytes(sample.bytesWrittenSinceBoot)),
         health.dailyWriteAverage
             ? localizedFormat("%@ per day", {formatBytes(wholeBytes(*health.dailyWriteAverage))})
             : localized("Needs 6 h uptime to project")},
        {localized("Read since boot"), formatBytes(wholeBytes(sample.bytesReadSinceBoot)),
         localized("Internal drive only")},
        {localized("Uptime"), uptimeText,
         localizedFormat("Since %@", {formatDateSkeleton(sample.bootDate, "yMMMdjmm")})},
    };
    // Only in this case is bannerText filled; otherwise it stays empty.
    if (health.lowSpace)
        health.bannerText = localizedFormat(
            "With %@% free, the disk works harder than it should \u2014 more wear, slower performance, and repeated "
            "background reindexing. Spanwell found %@ it can reclaim.",
            {health.freePercentText, formatBytes(health.reclaimableEstimate)});
    return health;
}

}  // namespace spanwell
