/*
 * Reads and writes a history sample as a JSON object, failing with HistoryCodingError instead of
 * storing bad data. Writing checks every double for finiteness before the object is built, then
 * adds the five required keys in field order and the two optional ones only when present. Reading
 * goes through small helpers: required and optional look up a key, treating null as absent, while
 * readNumber and readInteger check type and range. The result is built in a local sample and
 * assigned only at the end, so a failed read leaves the caller's sample unchanged.
 */
#include "model/HistoryRecords.h"

#include <cmath>
#include <limits>

namespace spanwell {

namespace {

using Json = nlohmann::ordered_json;

double requireFinite(double value, const char* key) {
    if (!std::isfinite(value)) throw HistoryCodingError(std::string("not a finite number: ") + key);
    return value;
}

const Json& required(const Json& json, const char* key) {
    auto found = json.find(key);
    // Null counts as missing, so a required key set to null throws as well.
    if (found == json.end() || found->is_null()) throw HistoryCodingError(std::string("missing key: ") + key);
    return *found;
}

double readNumber(const Json& value, const char* key) {
    if (!value.is_number()) throw HistoryCodingError(std::string("not a number: ") + key);
    return requireFinite(value.get<double>(), key);
}

template <class Int>
Int readInteger(const Json& value, const char* key) {
    auto outOfRange = [&] { return HistoryCodingError(std::string("integer out of range: ") + key); };
    if (value.is_number_unsigned()) {
        auto n = value.get<uint64_t>();
        // A non-negative JSON integer arrives as unsigned; 3000000000 for the int healthScore
        // exceeds the maximum and throws instead of wrapping.
        if (n > static_cast<uint64_t>(std::numeric_limits<Int>::max())) throw outOfRange();
        return static_cast<Int>(n);
    }
    if (value.is_number_integer()) {
        auto n = value.get<int64_t>();
        // Negative integers land here; for int, -3000000000 is below the minimum and throws.
        if (n < std::numeric_limits<Int>::min() || n > std::numeric_limits<Int>::max()) throw outOfRange();
        return static_cast<Int>(n);
    }
    // Floating values such as 5.0 are refused even when whole.
    throw HistoryCodingError(std::string("not an integer: ") + key);
}

const Json* optional(const Json& json, const char* key) {
    auto found = json.find(key);
    return found == json.end() || found->is_null() ? nullptr : &*found;
}

}  // namespace

void to_json(Json& json, const HistorySample& sample) {
    // Checked before `json` is touched: nlohmann leaks a half-built value when
    // a conversion throws inside its constructor.
    requireFinite(sample.date.seconds, "date");
    requireFinite(sample.memoryPressure, "memoryPressure");
    if (sample.cpuUsage) requireFinite(*sample.cpuUsage, "cpuUsage");

    json = Json::object();
    json["date"] = sample.date.seconds;
    json["freeBytes"] = sample.freeBytes;
    json["memoryPressure"] = sample.memoryPressure;
    json["swapBytes"] = sample.swapBytes;
    json["healthScore"] = sample.healthScore;
    if (sample.cpuUsage) json["cpuUsage"] = *sample.cpuUsage;
    if (sample.reclaimableBytes) json["reclaimableBytes"] = *sample.reclaimableBytes;
}

void from_json(const Json& json, HistorySample& sample) {
    if (!json.is_object()) throw HistoryCodingError("a history sample is not an object");
    HistorySample read;
    read.date = Date{readNumber(required(json, "date"), "date")};
    read.freeBytes = readInteger<int64_t>(required(json, "freeBytes"), "freeBytes");
    read.memoryPressure = readNumber(required(json, "memoryPressure"), "memoryPressure");
    read.swapBytes = readInteger<int64_t>(required(json, "swapBytes"), "swapBytes");
    read.healthScore = readInteger<int>(required(json, "healthScore"), "healthScore");
    if (const Json* cpu = optional(json, "cpuUsage")) read.cpuUsage = readNumber(*cpu, "cpuUsage");
    if (const Json* reclaimable = optional(json, "reclaimableBytes"))
        read.reclaimableBytes = readInteger<int64_t>(*reclaimable, "reclaimableBytes");
    sample = read;
}

}  // namespace spanwell
