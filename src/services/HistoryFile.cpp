#include "services/HistoryFile.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <mutex>
#include <optional>

#include "platform/AtomicFile.h"
#include "platform/DamagedFile.h"
#include "platform/Paths.h"

namespace spanwell {

namespace {

using Json = nlohmann::ordered_json;

// A real history holds at most one sample an hour for 90 days, a few hundred
// kilobytes; anything far beyond that is not a history file.
constexpr size_t maxFileBytes = 16 * 1024 * 1024;
constexpr size_t maxSamples = 100'000;

// Held by a write from its read to its rename; never destroyed, as the
// process ends without tearing anything down.
std::mutex& historyWrites() {
    static auto* writes = new std::mutex;
    return *writes;
}

// Stops the parser as soon as the text is not an array of flat objects, so
// a deeply nested or huge file costs no memory before it is refused.
class ShapeCheck : public nlohmann::json_sax<Json> {
public:
    bool null() override { return scalar(); }
    bool boolean(bool) override { return scalar(); }
    bool number_integer(number_integer_t) override { return scalar(); }
    bool number_unsigned(number_unsigned_t) override { return scalar(); }
    bool number_float(number_float_t, const string_t&) override { return scalar(); }
    bool string(string_t&) override { return scalar(); }
    bool binary(binary_t&) override { return false; }
    bool start_object(std::size_t) override { return ++depth_ == 2 && ++samples_ <= maxSamples; }
    bool end_object() override { return --depth_, true; }
    bool key(string_t&) override { return true; }
    bool start_array(std::size_t) override { return ++depth_ == 1; }
    bool end_array() override { return --depth_, true; }
    bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) override { return false; }

private:
    bool scalar() const { return depth_ == 2; }
    int depth_ = 0;
    size_t samples_ = 0;
};

std::optional<std::vector<HistorySample>> decode(const std::string& text) {
    ShapeCheck shape;
    if (!Json::sax_parse(text, &shape, nlohmann::detail::input_format_t::json, true, false)) return std::nullopt;
    try {
        auto samples = Json::parse(text).get<std::vector<HistorySample>>();
        std::stable_sort(samples.begin(), samples.end(),
                         [](const HistorySample& a, const HistorySample& b) { return a.date < b.date; });
        return samples;
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

enum class ReadOutcome { read, missing, unreadable, undecodable };

struct ReadResult {
    ReadOutcome outcome;
    std::vector<HistorySample> samples;
};

ReadResult read(const std::string& path) {
    std::optional<std::string> text = readWholeFile(path, maxFileBytes);
    if (!text) {
        if (errno == ENOENT) return {ReadOutcome::missing, {}};
        // A file too large to be a history is as damaged as one that does not parse.
        if (errno == EFBIG) return {ReadOutcome::undecodable, {}};
        return {ReadOutcome::unreadable, {}};
    }
    if (auto samples = decode(*text)) return {ReadOutcome::read, std::move(*samples)};
    return {ReadOutcome::undecodable, {}};
}

bool isStorable(const HistorySample& sample) {
    return std::isfinite(sample.date.seconds) && std::isfinite(sample.memoryPressure) &&
           (!sample.cpuUsage || std::isfinite(*sample.cpuUsage));
}

}  // namespace

FileURL historyFileURL() { return FileURL(dataDirectory() + "/history.json"); }

std::vector<HistorySample> readHistory(const std::string& path) { return read(path).samples; }

std::vector<HistorySample> readHistory() { return readHistory(historyFileURL().path); }

std::vector<HistorySample> recordHistorySample(const std::string& path, const HistorySample& sample, Date now) {
    // One write at a time: each reads what the one before it wrote.
    std::lock_guard writing(historyWrites());
    ReadResult stored = read(path);
    std::vector<HistorySample>& samples = stored.samples;
    if (!isStorable(sample)) return samples;

    if (!samples.empty() && sample.date.since(samples.back().date) < historyReplacementWindow) samples.pop_back();
    // A file with dates ahead of the clock could leave the new sample before
    // others; keep the list ascending all the same.
    auto after = std::upper_bound(samples.begin(), samples.end(), sample.date,
                                  [](Date date, const HistorySample& s) { return date < s.date; });
    samples.insert(after, sample);
    const Date cutoff = now.adding(-historyRetention);
    std::erase_if(samples, [cutoff](const HistorySample& s) { return s.date < cutoff; });

    bool mayWrite = stored.outcome == ReadOutcome::read || stored.outcome == ReadOutcome::missing ||
                    (stored.outcome == ReadOutcome::undecodable && keepDamagedFileAside(path));
    if (mayWrite) {
        try {
            writeFileAtomically(path, Json(samples).dump());
        } catch (const std::exception&) {
            // Unencodable samples leave the file as it was.
        }
    }
    return samples;
}

void finishHistoryWrites() {
    historyWrites().lock();  // kept: no write begins after this
}

std::vector<HistorySample> recordHistorySample(const HistorySample& sample, Date now) {
    makeDataDirectory();
    return recordHistorySample(historyFileURL().path, sample, now);
}

}  // namespace spanwell
