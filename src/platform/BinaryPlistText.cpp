#include "platform/BinaryPlistText.h"

#include <algorithm>
#include <bit>
#include <cstring>

namespace spanwell::bplist {

namespace {

constexpr char32_t escapeBase = 0xDC00;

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

// Writes the code point as UTF-8 at `out`; returns its size.
size_t encodeUtf8(char32_t cp, char* out) {
    auto byte = [](char32_t v) { return static_cast<char>(v); };
    if (cp < 0x80) {
        out[0] = byte(cp);
        return 1;
    }
    if (cp < 0x800) {
        out[0] = byte(0xC0 | (cp >> 6));
        out[1] = byte(0x80 | (cp & 0x3F));
        return 2;
    }
    if (cp < 0x10000) {
        out[0] = byte(0xE0 | (cp >> 12));
        out[1] = byte(0x80 | ((cp >> 6) & 0x3F));
        out[2] = byte(0x80 | (cp & 0x3F));
        return 3;
    }
    out[0] = byte(0xF0 | (cp >> 18));
    out[1] = byte(0x80 | ((cp >> 12) & 0x3F));
    out[2] = byte(0x80 | ((cp >> 6) & 0x3F));
    out[3] = byte(0x80 | (cp & 0x3F));
    return 4;
}

}  // namespace

uint64_t appendUtf16BE(std::string_view raw, std::string& out) {
    // Every byte makes at most one unit of two bytes (four-byte sequences make two).
    size_t start = out.size();
    out.resize(start + 2 * raw.size());
    char* at = out.data() + start;
    auto put = [&](char16_t unit) {
        *at++ = static_cast<char>(unit >> 8);
        *at++ = static_cast<char>(unit & 0xFF);
    };
    while (!raw.empty()) {
        // Runs of ASCII (most of a path) eight bytes at a time.
        uint64_t word;
        if (raw.size() >= 8 && (std::memcpy(&word, raw.data(), 8), (word & 0x8080808080808080u) == 0)) {
            for (int i = 0; i < 8; ++i) {
                *at++ = 0;
                *at++ = raw[static_cast<size_t>(i)];
            }
            raw.remove_prefix(8);
            continue;
        }
        if (static_cast<uint8_t>(raw[0]) < 0x80) {
            put(static_cast<char16_t>(raw[0]));
            raw.remove_prefix(1);
            continue;
        }
        char32_t cp;
        size_t len = decodeUtf8(raw, cp);
        if (len == 0) {
            cp = escapeBase + static_cast<uint8_t>(raw[0]);
            len = 1;
        }
        raw.remove_prefix(len);
        if (cp >= 0x10000) {
            cp -= 0x10000;
            put(static_cast<char16_t>(0xD800 + (cp >> 10)));
            put(static_cast<char16_t>(0xDC00 + (cp & 0x3FF)));
        } else {
            put(static_cast<char16_t>(cp));
        }
    }
    size_t bytes = static_cast<size_t>(at - (out.data() + start));
    out.resize(start + bytes);
    return bytes / 2;
}

bool isAscii(std::span<const uint8_t> bytes) {
    uint64_t any = 0;
    size_t i = 0;
    for (; i + 8 <= bytes.size(); i += 8) {
        uint64_t word;
        std::memcpy(&word, bytes.data() + i, 8);
        any |= word;
    }
    for (; i < bytes.size(); ++i) any |= bytes[i];
    return (any & 0x8080808080808080u) == 0;
}

namespace {

// The piece of text that starts at unit `i` of the `n` units at `p`: a code
// point, or (with `raw` set) an escaped byte that stands for itself. Returns
// the number of units it takes.
size_t pieceAt(const uint8_t* p, size_t i, size_t n, char32_t& cp, bool& raw) {
    auto unit = [&](size_t k) { return static_cast<char16_t>((p[2 * k] << 8) | p[2 * k + 1]); };
    char16_t u = unit(i);
    raw = false;
    if (u >= 0xD800 && u <= 0xDBFF && i + 1 < n && unit(i + 1) >= 0xDC00 && unit(i + 1) <= 0xDFFF) {
        cp = 0x10000 + ((char32_t(u) - 0xD800) << 10) + (unit(i + 1) - 0xDC00);
        return 2;
    }
    if (u >= escapeBase + 0x80 && u <= escapeBase + 0xFF) {
        cp = char32_t{u} - escapeBase;
        raw = true;
    } else if (u >= 0xD800 && u <= 0xDFFF) {
        cp = 0xFFFD;
    } else {
        cp = u;
    }
    return 1;
}

// Hands each piece of the UTF-16 big-endian text to `put(cp, raw)`.
template <class Put>
void walkUtf16BE(std::span<const uint8_t> bytes, Put&& put) {
    const uint8_t* p = bytes.data();
    size_t n = bytes.size() / 2;
    for (size_t i = 0; i < n;) {
        char32_t cp;
        bool raw;
        i += pieceAt(p, i, n, cp, raw);
        put(cp, raw);
    }
}

// Writes the piece at `out`; returns its size.
size_t putUtf8(char32_t cp, bool raw, char* out) {
    if (!raw) return encodeUtf8(cp, out);
    out[0] = static_cast<char>(cp);
    return 1;
}

}  // namespace

std::string decodeUtf16BE(std::span<const uint8_t> bytes) {
    std::string out;
    assignText(StringBytes{false, bytes}, out);
    return out;
}

void assignText(const StringBytes& text, std::string& out) {
    // Decoded once into a buffer of the largest size it can take, so that
    // `out` holds no more than its text.
    std::string scratch;
    out.assign(textOf(text, scratch));
}

// The buffer is the caller's, not the thread's own: the first use of a
// thread_local with a destructor registers it under the dynamic loader's
// lock, which a library being loaded holds for tens of milliseconds (the
// saved scan is read while the window's libraries load).
std::string_view textOf(const StringBytes& text, std::string& scratch) {
    if (text.ascii) return {reinterpret_cast<const char*>(text.bytes.data()), text.bytes.size()};
    if (scratch.size() < maxTextSize(text)) scratch.resize(maxTextSize(text));
    char* at = scratch.data();
    const uint8_t* p = text.bytes.data();
    size_t n = text.bytes.size() / 2;
    for (size_t i = 0; i < n;) {
        // Most paths are mostly ASCII: four units at a time while they are.
        if (std::endian::native == std::endian::little && i + 4 <= n) {
            uint64_t units;
            std::memcpy(&units, p + 2 * i, 8);
            if ((units & 0x80FF80FF80FF80FFu) == 0) {  // big-endian: each high byte 0, each low byte < 0x80
                for (int k = 0; k < 4; ++k) at[k] = static_cast<char>(p[2 * (i + k) + 1]);
                at += 4;
                i += 4;
                continue;
            }
        }
        if (p[2 * i] == 0 && p[2 * i + 1] < 0x80) {
            *at++ = static_cast<char>(p[2 * i + 1]);
            ++i;
            continue;
        }
        char32_t cp;
        bool raw;
        i += pieceAt(p, i, n, cp, raw);
        at += putUtf8(cp, raw, at);
    }
    return {scratch.data(), static_cast<size_t>(at - scratch.data())};
}

uint64_t maxTextSize(const StringBytes& text) {
    // A UTF-16 unit makes at most three bytes; a pair of them, four.
    return text.ascii ? text.bytes.size() : text.bytes.size() / 2 * 3;
}

bool textEquals(const StringBytes& text, std::string_view expected) {
    if (text.ascii)
        return text.bytes.size() == expected.size() &&
               std::equal(text.bytes.begin(), text.bytes.end(), expected.begin(),
                          [](uint8_t a, char b) { return a == static_cast<uint8_t>(b); });
    // Every unit makes at least one byte, so a longer string cannot match.
    if (text.bytes.size() / 2 > expected.size()) return false;
    size_t at = 0;
    bool equal = true;
    walkUtf16BE(text.bytes, [&](char32_t cp, bool raw) {
        char piece[4];
        size_t n = putUtf8(cp, raw, piece);
        equal = equal && at + n <= expected.size() && expected.compare(at, n, piece, n) == 0;
        at += n;
    });
    return equal && at == expected.size();
}

}  // namespace spanwell::bplist
