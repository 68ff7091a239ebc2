#include "platform/BinaryPlistText.h"

namespace spanwell::bplist {

namespace {

constexpr char32_t escapeBase = 0xDC00;

void putUnit(char16_t unit, std::string& out) {
    out.push_back(static_cast<char>(unit >> 8));
    out.push_back(static_cast<char>(unit & 0xFF));
}

bool isContinuation(uint8_t b) { return (b & 0xC0) == 0x80; }

// Length of the valid UTF-8 sequence at the start of `s` and its code point,
// or 0 when the first byte does not start one (overlong forms, encoded
// surrogates and values above U+10FFFF are not valid).
size_t decodeUtf8(std::string_view s, char32_t& cp) {
    auto at = [&](size_t i) { return static_cast<uint8_t>(s[i]); };
    uint8_t b0 = at(0);
    if (b0 < 0x80) {
        cp = b0;
        return 1;
    }
    size_t len;
    uint8_t lo = 0x80, hi = 0xBF;  // allowed range of the second byte
    if (b0 >= 0xC2 && b0 <= 0xDF) {
        len = 2;
    } else if (b0 >= 0xE0 && b0 <= 0xEF) {
        len = 3;
        if (b0 == 0xE0) lo = 0xA0;
        if (b0 == 0xED) hi = 0x9F;
    } else if (b0 >= 0xF0 && b0 <= 0xF4) {
        len = 4;
        if (b0 == 0xF0) lo = 0x90;
        if (b0 == 0xF4) hi = 0x8F;
    } else {
        return 0;
    }
    if (s.size() < len || at(1) < lo || at(1) > hi) return 0;
    for (size_t i = 2; i < len; ++i)
        if (!isContinuation(at(i))) return 0;
    cp = b0 & (0x7F >> len);
    for (size_t i = 1; i < len; ++i) cp = (cp << 6) | (at(i) & 0x3F);
    return len;
}

void appendUtf8(char32_t cp, std::string& out) {
    if (cp < 0x80) {
        out.push_back(static_cast<char>(cp));
    } else if (cp < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else if (cp < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    }
}

}  // namespace

uint64_t appendUtf16BE(std::string_view raw, std::string& out) {
    uint64_t units = 0;
    while (!raw.empty()) {
        char32_t cp;
        size_t len = decodeUtf8(raw, cp);
        if (len == 0) {
            cp = escapeBase + static_cast<uint8_t>(raw[0]);
            len = 1;
        }
        raw.remove_prefix(len);
        if (cp >= 0x10000) {
            cp -= 0x10000;
            putUnit(static_cast<char16_t>(0xD800 + (cp >> 10)), out);
            putUnit(static_cast<char16_t>(0xDC00 + (cp & 0x3FF)), out);
            units += 2;
        } else {
            putUnit(static_cast<char16_t>(cp), out);
            units += 1;
        }
    }
    return units;
}

std::string decodeUtf16BE(std::span<const uint8_t> bytes) {
    std::string out;
    out.reserve(bytes.size());
    size_t n = bytes.size() / 2;
    auto unit = [&](size_t i) { return static_cast<char16_t>((bytes[2 * i] << 8) | bytes[2 * i + 1]); };
    for (size_t i = 0; i < n; ++i) {
        char16_t u = unit(i);
        if (u >= 0xD800 && u <= 0xDBFF && i + 1 < n && unit(i + 1) >= 0xDC00 && unit(i + 1) <= 0xDFFF) {
            appendUtf8(0x10000 + ((char32_t(u) - 0xD800) << 10) + (unit(i + 1) - 0xDC00), out);
            ++i;
        } else if (u >= escapeBase + 0x80 && u <= escapeBase + 0xFF) {
            out.push_back(static_cast<char>(u - escapeBase));
        } else if (u >= 0xD800 && u <= 0xDFFF) {
            appendUtf8(0xFFFD, out);
        } else {
            appendUtf8(u, out);
        }
    }
    return out;
}

}  // namespace spanwell::bplist
