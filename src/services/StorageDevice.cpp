/*
 * Finds the machine's internal storage disk and reads its facts and SMART health. candidateDisks
 * orders the disks so the one backing the home folder is tried first. readDeviceInfo walks that
 * order, keeps the first internal disk that has a device, and asks readSMARTStatus for its health.
 * readSMARTStatus picks a reporting tool from the layout and passes its output to smartVerdict,
 * which takes the value text from the first marked line. isSMARTVerdict separates such a value
 * from the placeholder texts returned when nothing was reported.
 */
#include "services/StorageDevice.h"

#include <unistd.h>

#include <algorithm>

#include "platform/MountTable.h"
#include "base/TextPieces.h"

namespace spanwell {

namespace {

// The disks to look at, most relevant first: those under the home folder, then all others.
std::vector<std::string> candidateDisks(const Layout& layout) {
    std::vector<std::string> disks;
    auto table = readMountTable(layout.root);
    // When the home folder's mount has no block device that sysfs explains, the list starts empty
    // and only the general disk order below applies.
    if (auto home = mountHolding(table, layout.home, layout.root))
        if (auto device = blockDeviceOfMount(layout.root, table[*home])) disks = wholeDisksOf(layout.root, *device);
    // Only names not already present are appended, so each disk appears once and the home disks
    // stay at the front.
    for (auto& disk : listDisks(layout.root))
        if (std::find(disks.begin(), disks.end(), disk) == disks.end()) disks.push_back(std::move(disk));
    return disks;
}

}  // namespace

bool isInternalInterconnect(const std::optional<ProtocolCharacteristics>& characteristics) {
    // A missing characteristics record counts as not internal, so a disk sysfs cannot describe is
    // never chosen.
    if (!characteristics || characteristics->location != "Internal") return false;
    return characteristics->interconnect != "Secure Digital";
}

std::string smartVerdict(std::string_view report, const std::vector<std::string_view>& markers) {
    for (std::string_view line : splitDroppingEmpty(report, '\n')) {
        // A marker may match anywhere in the line; only the first marked line is examined, even if
        // a later one would be complete.
        bool marked = std::any_of(markers.begin(), markers.end(),
                                  [&](std::string_view marker) { return line.find(marker) != std::string_view::npos; });
        if (!marked) continue;
        // Splitting drops empty pieces, so a marked line ending in ":" yields one piece and reads
        // as a cut report.
        auto pieces = splitDroppingEmpty(line, ':');
        // A label alone is no verdict: the report was cut after it.
        if (pieces.size() < 2) return std::string(unreadableSMARTStatus);
        // Example: "SMART Health Status:  OK" splits into "SMART Health Status" and "  OK", giving
        // "OK".
        return std::string(trimmedText(pieces.back()));
    }
    return std::string(unreportedSMARTStatus);
}

bool isSMARTVerdict(std::string_view status) {
    return !status.empty() && status != unknownDeviceFact && status != unreportedSMARTStatus &&
           status != unreadableSMARTStatus;
}

std::string readSMARTStatus(const Layout& layout, const std::string& devicePath, std::chrono::milliseconds timeLimit) {
    const LayoutTools& tools = layout.tools;
    // A hardware-report tool, once configured, is the only source: smartctl is not tried even when
    // that report holds no marker line.
    if (!tools.systemProfiler.empty())
        return smartVerdict(
            runProcess(tools.systemProfiler, {"SPNVMeDataType", "-detailLevel", "mini"}, false, timeLimit),
            {"S.M.A.R.T."});
    // smartctl needs the device node; without it the tool would only print its complaint.
    if (tools.smartctl.empty() || ::access(tools.smartctl.c_str(), X_OK) != 0 ||
        ::access(devicePath.c_str(), R_OK) != 0)
        return std::string(unreportedSMARTStatus);
    return smartVerdict(runProcess(tools.smartctl, {"-H", devicePath}, false, timeLimit),
                        {"SMART overall-health self-assessment test result", "SMART Health Status"});
}

DeviceInfo readDeviceInfo(const Layout& layout, std::chrono::milliseconds timeLimit) {
    const std::string unknown(unknownDeviceFact);
    // Starting from the placeholder record means a machine with no qualifying disk still gets a
    // complete answer.
    DeviceInfo info{unknown, 0, unknown, unknown, true, ""};
    for (const auto& disk : candidateDisks(layout)) {
        DiskFacts facts = readDiskFacts(layout.root, disk);
        if (!isInternalInterconnect(facts.protocol) || !facts.hasDevice) continue;
        info.model = facts.model.empty() ? unknown : facts.model;
        // The serial is copied as read, even when empty, unlike the model, which falls back to the
        // placeholder.
        info.serial = facts.serial;
        // Only a rotation flag that compares equal to false marks the disk as solid-state.
        info.isSSD = facts.rotational == false;
        info.protocolName = facts.protocol->interconnect.value_or(unknown);
        info.capacity = facts.capacity;
        // SMART status is read only for the chosen disk, at /dev/<name> under the layout's root
        // prefix.
        info.smartStatus = readSMARTStatus(layout, layout.systemPath("/dev/" + disk), timeLimit);
        return info;
    }
    return info;
}

}  // namespace spanwell
