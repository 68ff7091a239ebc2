/*
 * Test helpers for binary property-list values. PrintTo lets gtest show a Value readably in
 * failure messages. encodeValue writes one Value into memory as a whole document, and decodeValue
 * opens those bytes and reads back the top object, so a test can round-trip a value through both.
 */
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <ostream>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/BinaryPlistReader.h"
#include "platform/BinaryPlistValue.h"
#include "platform/BinaryPlistWriter.h"

namespace spanwell::bplist {

// Readable failure messages for values.
inline void PrintTo(const Value& value, std::ostream* os) {
    std::visit(
        [os](const auto& x) {
            using T = std::decay_t<decltype(x)>;
            if constexpr (std::is_same_v<T, std::string>) {
                *os << '"';
                // Bytes below space, and from DEL upward, print as hex \x escapes, then the stream
                // goes back to decimal so later numbers are not printed in hex.
                for (unsigned char c : x)
                    if (c < 0x20 || c >= 0x7F) *os << "\\x" << std::hex << int(c) << std::dec;
                    else *os << c;
                *os << '"';
            } else if constexpr (std::is_same_v<T, uint64_t>) {
                *os << x << "u";
            } else if constexpr (std::is_same_v<T, Date>) {
                *os << "date(" << x.seconds << ")";
            } else if constexpr (std::is_same_v<T, Value::Array>) {
                *os << '[';
                for (const Value& e : x) PrintTo(e, os), *os << ',';
                *os << ']';
            } else if constexpr (std::is_same_v<T, Value::Dict>) {
                *os << '{';
                for (const DictEntry& e : x) *os << e.key << ':', PrintTo(e.value, os), *os << ',';
                *os << '}';
            } else {
                *os << x;
            }
        },
        value.v);
}

inline std::vector<uint8_t> encodeValue(const Value& value) {
    MemorySink sink;
    // A failed encode counts as a test failure, but the test goes on and the bytes gathered so far
    // are still returned.
    EXPECT_TRUE(encodeDocument(sink, [&](Writer& w) { return write(w, value); }));
    return sink.bytes;
}

inline std::optional<Value> decodeValue(const std::vector<uint8_t>& bytes) {
    auto reader = Reader::open(bytes);
    // Bytes the reader cannot open give an empty optional rather than a failed test.
    if (!reader) return {};
    return reader->value(reader->top());
}

}  // namespace spanwell::bplist
