/*
 * Reads live machine figures from the proc files below a root prefix: memory, swap, processor
 * load, boot date, and disk transfer totals and rates. Helper functions split each file into words
 * and find lines by their first word. A missing or damaged file leaves its fields at their zero
 * defaults. SystemMetricsReader keeps the previous processor ticks and disk byte counters, each
 * under its own lock, so every load or rate is the change since the prior reading, and the first
 * reading of each is 0. The set of internal disks is cached and rebuilt only when the device list
 * in /proc/diskstats changes.
 */
#include "services/SystemMetrics.h"

#include <unicode/measfmt.h>
#include <unicode/measunit.h>
#include <unicode/measure.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <memory>
#include <optional>
#include <set>
#include <string_view>
#include <vector>

#include "platform/AtomicFile.h"
#include "platform/BlockDevices.h"
#include "platform/CurrentLocale.h"
#include "base/TextPieces.h"
#include "services/StorageDevice.h"

namespace spanwell {

namespace {

// Large enough for /proc/stat on a machine with thousands of processors.
constexpr size_t procFileLimit = 4 << 20;
// The kernel counts disk transfers in 512-byte sectors whatever the device's block size.
constexpr uint64_t sectorBytes = 512;

// Accepts only an unsigned decimal that spans the whole text; "12kB", "-1", an empty text or an
// out-of-range value give nothing.
std::optional<uint64_t> number(std::string_view text) {
    uint64_t value = 0;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return value;
}

// Spaces and tabs both separate words, and runs of either produce no empty words, so "MemTotal:
// \t16 kB" gives three words.
std::vector<std::string_view> words(std::string_view line) {
    std::vector<std::string_view> out;
    for (auto piece : splitDroppingEmpty(line, ' '))
        for (auto word : splitDroppingEmpty(piece, '\t')) out.push_back(word);
    return out;
}

// The first line whose first word is `key`, as words.
std::optional<std::vector<std::string_view>> lineStartingWith(std::string_view text, std::string_view key) {
    for (auto line : splitDroppingEmpty(text, '\n')) {
        auto parts = words(line);
        if (!parts.empty() && parts[0] == key) return parts;
    }
    return std::nullopt;
}

// A /proc/meminfo value ("MemTotal:  16318412 kB") in bytes.
std::optional<uint64_t> meminfoBytes(std::string_view text, std::string_view key) {
    std::string label = std::string(key) + ":";
    auto parts = lineStartingWith(text, label);
    if (!parts || parts->size() < 2) return std::nullopt;
    auto value = number((*parts)[1]);
    if (!value) return std::nullopt;
    // Only a "kB" unit scales, by 1024: "MemTotal: 16318412 kB" gives 16,710,053,888 bytes.
    uint64_t scale = parts->size() >= 3 && (*parts)[2] == "kB" ? 1024 : 1;
    // A value whose byte count would overflow reads as missing instead of wrapping.
    if (*value > UINT64_MAX / scale) return std::nullopt;
    return *value * scale;
}

// Damaged figures must not wrap into small totals.
uint64_t addSectors(uint64_t total, uint64_t sectors) {
    uint64_t bytes = 0, sum = 0;
    // On overflow the total saturates at UINT64_MAX and stays there, because a later addition
    // either overflows again or adds zero.
    if (__builtin_mul_overflow(sectors, sectorBytes, &bytes) || __builtin_add_overflow(total, bytes, &sum))
        return UINT64_MAX;
    return sum;
}

// A counter's advance; a counter that went back was reset, and counts as no advance.
uint64_t advance(uint64_t now, uint64_t before) { return now >= before ? now - before : 0; }

std::optional<std::string> procFile(const std::string& root, const char* name) {
    // At most procFileLimit bytes are read, from the path under the root prefix.
    return readWholeFile(root + name, procFileLimit);
}

// From /proc/stat; now when it is missing or damaged.
Date bootDateIn(const std::optional<std::string>& stat) {
    if (stat)
        if (auto parts = lineStartingWith(*stat, "btime"); parts && parts->size() >= 2)
            if (auto seconds = number((*parts)[1])) return Date::fromUnix(static_cast<double>(*seconds));
    return Date::now();
}

// The ticks user, system, idle and nice of /proc/stat.
std::optional<std::array<uint64_t, 4>> cpuTicksIn(const std::optional<std::string>& stat) {
    if (!stat) return std::nullopt;
    // "cpu  user nice system idle iowait irq softirq steal …": the sum over all processors.
    auto parts = lineStartingWith(*stat, "cpu");
    // At least user, nice, system and idle must be present.
    if (!parts || parts->size() < 5) return std::nullopt;
    std::vector<uint64_t> fields;
    // Only the first seven counters, through softirq, are parsed; steal and later fields are
    // ignored, and one damaged field among the seven rejects the whole line.
    for (size_t i = 1; i < parts->size() && i <= 7; ++i) {
        auto value = number((*parts)[i]);
        if (!value) return std::nullopt;
        fields.push_back(*value);
    }
    // Counters missing from a shorter line count as 0.
    auto field = [&](size_t i) { return i < fields.size() ? fields[i] : 0; };
    // Interrupt time is system work; time waiting for the disk is idle processor time.
    return std::array<uint64_t, 4>{field(0), field(2) + field(5) + field(6), field(3) + field(4), field(1)};
}

void memoryIn(const std::optional<std::string>& meminfo, SystemSample& sample) {
    if (!meminfo) return;
    auto total = meminfoBytes(*meminfo, "MemTotal");
    if (!total) return;
    sample.physicalMemory = static_cast<double>(*total);
    auto available = meminfoBytes(*meminfo, "MemAvailable");
    // Without MemAvailable, physical memory is still set but pressure keeps its old value; a zero
    // total would divide by zero.
    if (!available || *total == 0) return;
    // An available figure above the total counts as no memory in use.
    double used = static_cast<double>(advance(*total, *available));
    // Example: total 16 GiB with 4 GiB available gives 12/16 × 100 = 75.
    sample.memoryPressure = std::min(100.0, used / static_cast<double>(*total) * 100);
}

void swapIn(const std::optional<std::string>& meminfo, SystemSample& sample) {
    if (!meminfo) return;
    auto total = meminfoBytes(*meminfo, "SwapTotal");
    auto free = meminfoBytes(*meminfo, "SwapFree");
    // Both figures are needed; otherwise neither swap field is touched.
    if (!total || !free) return;
    sample.swapTotal = static_cast<double>(*total);
    sample.swapUsed = static_cast<double>(advance(*total, *free));
}

}  // namespace

DiskNames internalDisks(const std::string& root) {
    // Whole hardware disks only: partitions would count their disk's bytes
    // twice, and loop, zram, device-mapper and RAID devices are not disks.
    DiskNames internal;
    for (const auto& disk : listDisks(root)) {
        DiskFacts facts = readDiskFacts(root, disk);
        if (facts.hasDevice && isInternalInterconnect(facts.protocol)) internal.insert(disk);
    }
    return internal;
}

SystemMetricsReader::SystemMetricsReader(std::string root, const Clock& clock, DiskLayoutReader diskLayout)
    : root_(std::move(root)), clock_(clock), diskLayout_(std::move(diskLayout)) {
    // Stamping the start time gives the first disk reading an interval, though its rate stays 0
    // because no byte counts are stored yet.
    previousIO_.timestamp = clock_.now();
}

SystemSample SystemMetricsReader::readSample() {
    // Each file is read once for all the figures it holds.
    const std::optional<std::string> stat = procFile(root_, "/proc/stat");
    const std::optional<std::string> meminfo = procFile(root_, "/proc/meminfo");
    // Fields that no file can supply stay 0.
    SystemSample sample = SystemSample::zero();
    sample.bootDate = bootDateIn(stat);
    memoryIn(meminfo, sample);
    swapIn(meminfo, sample);
    // readSample and cpuUsage share one stored tick baseline, so calling both between readings
    // shortens the interval the next call covers.
    sample.cpuUsage = cpuUsageSince(cpuTicksIn(stat));
    readDiskIO(sample);
    return sample;
}

Date SystemMetricsReader::bootDate() const { return bootDateIn(procFile(root_, "/proc/stat")); }

double SystemMetricsReader::cpuUsage() { return cpuUsageSince(cpuTicksIn(procFile(root_, "/proc/stat"))); }

double SystemMetricsReader::cpuUsageSince(const std::optional<std::array<uint64_t, 4>>& ticks) {
    if (!ticks) return 0;
    std::lock_guard lock(cpuLock_);
    double result = 0;
    // All-zero stored ticks mean there is no previous reading, so the first call returns 0 but
    // still stores the ticks.
    if (std::any_of(previousCPU_.begin(), previousCPU_.end(), [](uint64_t t) { return t != 0; })) {
        double delta[4];
        // A counter that went backwards contributes no advance.
        for (int i = 0; i < 4; ++i) delta[i] = static_cast<double>(advance((*ticks)[i], previousCPU_[i]));
        double total = delta[0] + delta[1] + delta[2] + delta[3];
        // Busy time is user, system and nice; idle is only in the total. Example: deltas of 30,
        // 10, 50 and 10 give (30+10+10)/100 = 50%.
        if (total > 0) result = std::min(100.0, (delta[0] + delta[1] + delta[3]) / total * 100);
    }
    previousCPU_ = *ticks;
    return result;
}

void SystemMetricsReader::readMemory(SystemSample& sample) const { memoryIn(procFile(root_, "/proc/meminfo"), sample); }

void SystemMetricsReader::readSwap(SystemSample& sample) const { swapIn(procFile(root_, "/proc/meminfo"), sample); }

std::shared_ptr<const DiskNames> SystemMetricsReader::internalDisksFor(const std::string& devices) {
    std::lock_guard lock(layoutLock_);
    // The cache is rebuilt when it is empty or when the device text differs in any way, including
    // a changed device number.
    if (!layout_ || devices != layoutDevices_) {
        layout_ = std::make_shared<const DiskNames>(diskLayout_(root_));
        layoutDevices_ = devices;
    }
    // Handing out the shared pointer lets a reading keep its set after another reading replaces
    // the cache.
    return layout_;
}

void SystemMetricsReader::readDiskIO(SystemSample& sample) {
    auto text = procFile(root_, "/proc/diskstats");
    if (!text) return;
    // major minor name reads merged sectors-read ms writes merged sectors-written …
    std::vector<std::vector<std::string_view>> lines;
    std::string devices;
    for (auto line : splitDroppingEmpty(*text, '\n')) {
        auto parts = words(line);
        // Lines too short to name a device are dropped before they enter the cache key.
        if (parts.size() < 3) continue;
        // Builds one "major minor name" line per device; this text is the key that
        // internalDisksFor compares.
        for (size_t i = 0; i < 3; ++i) (devices += parts[i]) += i < 2 ? ' ' : '\n';
        lines.push_back(std::move(parts));
    }
    std::shared_ptr<const DiskNames> internal = internalDisksFor(devices);
    uint64_t read = 0, written = 0;
    for (const auto& parts : lines) {
        // The line must reach the sectors-written field, and only internal whole disks count, so a
        // disk's bytes are not counted again through its partitions.
        if (parts.size() < 10 || !internal->contains(parts[2])) continue;
        // Index 5 holds sectors read and index 9 sectors written, as in the field layout above.
        auto sectorsRead = number(parts[5]);
        auto sectorsWritten = number(parts[9]);
        if (!sectorsRead || !sectorsWritten) continue;
        read = addSectors(read, *sectorsRead);
        written = addSectors(written, *sectorsWritten);
    }
    sample.bytesReadSinceBoot = static_cast<double>(read);
    sample.bytesWrittenSinceBoot = static_cast<double>(written);

    Instant now = clock_.now();
    std::lock_guard lock(ioLock_);
    double elapsed = std::chrono::duration<double>(now - previousIO_.timestamp).count();
    // No rate is given while no bytes are stored or when under 0.05 s has passed; the counters are
    // replaced either way.
    if (previousIO_.read != 0 && elapsed > 0.05) {
        // Example: a read total going from 1,000,000 to 3,000,000 bytes over 2 s gives 1,000,000
        // bytes per second.
        sample.readRate = static_cast<double>(advance(read, previousIO_.read)) / elapsed;
        sample.writeRate = static_cast<double>(advance(written, previousIO_.written)) / elapsed;
    }
    previousIO_ = {read, written, now};
}

}  // namespace spanwell
