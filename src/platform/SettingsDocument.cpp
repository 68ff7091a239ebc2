/*
 * Converts between the settings file's bytes and typed SettingValues with nlohmann::json. Reading
 * parses with a depth guard, then decodeValue maps each top-level member to a variant alternative,
 * keeping any shape it does not know as compact JSON text in an UntypedSetting. Writing first
 * checks that each value is in its stored form, then emits one member per line through
 * encodeValue. Text the serializer refuses as non-UTF-8 is written as a {"bytes": [...]} object,
 * which decodeText reads back.
 */
#include "platform/SettingsDocument.h"

#include <cmath>
#include <limits>
#include <nlohmann/json.hpp>

namespace spanwell {

namespace {

using nlohmann::json;

// Deeper documents are refused: writing JSON back recurses once per level.
constexpr int maxNesting = 256;

std::optional<json> parseJSON(std::string_view bytes) {
    bool tooDeep = false;
    // Returning false only makes the parser drop that value and go on, so the flag is what turns a
    // too-deep document into a failure.
    json::parser_callback_t watchDepth = [&tooDeep](int depth, json::parse_event_t event, json&) {
        if ((event == json::parse_event_t::object_start || event == json::parse_event_t::array_start) &&
            depth >= maxNesting)
            tooDeep = true;
        return !tooDeep;
    };
    // Without exceptions, malformed input yields a discarded value instead of throwing.
    json parsed = json::parse(bytes.begin(), bytes.end(), watchDepth, /*allow_exceptions=*/false);
    if (tooDeep || parsed.is_discarded()) return std::nullopt;
    return parsed;
}

// JSON strings must be UTF-8; the serializer is the judge of that.
bool isWritableAsJSONString(std::string_view text) {
    try {
        (void)json(text).dump();
        return true;
    } catch (const json::type_error&) {
        return false;
    }
}

bool isSingleMemberObject(const json& value, const char* name) {
    return value.is_object() && value.size() == 1 && value.contains(name);
}

std::optional<std::string> decodeText(const json& value) {
    if (value.is_string()) return value.get<std::string>();
    if (!isSingleMemberObject(value, "bytes") || !value["bytes"].is_array()) return std::nullopt;
    std::string text;
    for (const json& byte : value["bytes"]) {
        // Negative numbers parse as number_integer and fail here; for example [99, 255] gives "c"
        // followed by byte 0xFF.
        if (!byte.is_number_unsigned() || byte.get<std::uint64_t>() > 255) return std::nullopt;
        text += static_cast<char>(byte.get<std::uint64_t>());
    }
    return text;
}

json encodeText(const std::string& text) {
    // For example "abc" stays a JSON string, while text holding byte 0xFF becomes {"bytes": [...,
    // 255]}.
    if (isWritableAsJSONString(text)) return text;
    json bytes = json::array();
    for (unsigned char byte : text) bytes.push_back(byte);
    return {{"bytes", std::move(bytes)}};
}

SettingValue decodeValue(const json& value) {
    switch (value.type()) {
        case json::value_t::boolean:
            return value.get<bool>();
        case json::value_t::number_integer:
            return value.get<std::int64_t>();
        case json::value_t::number_unsigned:
            // A value above the int64 range, such as 18446744073709551615, breaks out to
            // UntypedSetting rather than wrapping negative.
            if (value.get<std::uint64_t>() <= static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()))
                return static_cast<std::int64_t>(value.get<std::uint64_t>());
            break;
        case json::value_t::number_float:
            return value.get<double>();
        case json::value_t::string:
            return value.get<std::string>();
        case json::value_t::array: {
            std::vector<std::string> texts;
            for (const json& element : value) {
                auto text = decodeText(element);
                // A single element that is neither text nor a bytes object keeps the whole array
                // untyped, as written.
                if (!text) return UntypedSetting{value.dump()};
                texts.push_back(std::move(*text));
            }
            return texts;
        }
        case json::value_t::object:
            // {"date": "x"} fails both tests, since decodeText wants the member "bytes", and ends
            // untyped.
            if (isSingleMemberObject(value, "date") && value["date"].is_number())
                return Date{value["date"].get<double>()};
            if (auto text = decodeText(value)) return *text;
            break;
        default:
            break;
    }
    return UntypedSetting{value.dump()};
}

json encodeValue(const SettingValue& value) {
    struct Encoder {
        json operator()(bool b) const { return b; }
        json operator()(std::int64_t i) const { return i; }
        json operator()(double d) const { return d; }
        json operator()(const std::string& text) const { return encodeText(text); }
        json operator()(const std::vector<std::string>& texts) const {
            json list = json::array();
            for (const std::string& text : texts) list.push_back(encodeText(text));
            return list;
        }
        json operator()(Date date) const { return {{"date", date.seconds}}; }
        // serializeSettingsDocument reaches this only after storedSettingValue, which refuses JSON
        // that does not parse, so the optional holds a value.
        json operator()(const UntypedSetting& untyped) const { return *parseJSON(untyped.json); }
    };
    return std::visit(Encoder{}, value);
}

}  // namespace

std::optional<SettingValues> parseSettingsDocument(std::string_view bytes) {
    std::optional<json> document = parseJSON(bytes);
    if (!document || !document->is_object()) return std::nullopt;
    SettingValues values;
    for (const auto& [key, value] : document->items()) values.emplace(key, decodeValue(value));
    return values;
}

std::optional<std::string> serializeSettingsDocument(const SettingValues& values) {
    // One member per line: easy to read and to compare, however long a value.
    std::string document = "{";
    for (const auto& [key, value] : values) {
        std::optional<SettingValue> stored = storedSettingValue(value);
        // A value must equal its stored form: UntypedSetting{"true"} stores as the Boolean true
        // and is refused, as is a real that is not finite.
        if (!isValidSettingKey(key) || !stored || *stored != value) return std::nullopt;
        // A size of 1 means only "{" is written, so the first member gets no comma; no values give
        // "{\n}\n".
        document += document.size() == 1 ? "\n  " : ",\n  ";
        document += json(key).dump() + ": " + encodeValue(value).dump();
    }
    return document + "\n}\n";
}

std::optional<SettingValue> storedSettingValue(SettingValue value) {
    if (const double* real = std::get_if<double>(&value); real && !std::isfinite(*real)) return std::nullopt;
    if (const Date* date = std::get_if<Date>(&value); date && !std::isfinite(date->seconds)) return std::nullopt;
    if (const UntypedSetting* untyped = std::get_if<UntypedSetting>(&value)) {
        std::optional<json> parsed = parseJSON(untyped->json);
        if (!parsed) return std::nullopt;
        // For example "42" becomes the integer 42, and "[ 1, {} ]" becomes UntypedSetting "[1,{}]"
        // in compact form.
        return decodeValue(*parsed);
    }
    return value;
}

bool isValidSettingKey(std::string_view key) { return isWritableAsJSONString(key); }

}  // namespace spanwell
