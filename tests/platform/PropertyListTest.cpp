/*
 * Tests readPlistDictionary on binary and XML property lists, with the binary inputs built by
 * bplist::encodeValue. Only a top-level dictionary is returned: every other top value or
 * unreadable input gives std::nullopt. findEntry looks up one key.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "platform/BinaryPlistSupport.h"
#include "platform/PropertyList.h"

using namespace spanwell;
using bplist::Value;

namespace {

// The encoded bytes are copied into a std::string, the input type readPlistDictionary takes.
std::string binary(const Value& value) {
    auto bytes = bplist::encodeValue(value);
    return std::string(bytes.begin(), bytes.end());
}

}  // namespace

TEST(PropertyList, ReadsTheTopDictionaryOfEitherFormat) {
    Value::Dict dict{{"Label", Value{std::string("com.example")}}, {"RunAtLoad", Value{true}}};
    EXPECT_EQ(readPlistDictionary(binary(Value{dict})), dict);
    EXPECT_EQ(readPlistDictionary("<plist><dict><key>Label</key><string>com.example</string>"
                                  "<key>RunAtLoad</key><true/></dict></plist>"),
              dict);
    // findEntry returns a pointer into the dictionary itself, here to the second pair's value.
    // Keys are matched case-sensitively.
    EXPECT_EQ(findEntry(dict, "RunAtLoad"), &dict[1].value);
    EXPECT_EQ(findEntry(dict, "runatload"), nullptr);

    // An array, a string, a damaged binary header, plain text and an empty input all give
    // std::nullopt.
    for (const std::string& notADictionary :
         {binary(Value{Value::Array{Value{true}}}), binary(Value{std::string("text")}),
          std::string("<plist><array/></plist>"), std::string("bplist00 damaged"), std::string("Label=x"),
          std::string()})
        EXPECT_EQ(readPlistDictionary(notADictionary), std::nullopt);
}

TEST(PropertyList, AnEntryWithoutAValueFormIsLeftOut) {
    // The one-byte string "x" becomes a one-byte data object.
    std::string bytes = binary(Value{Value::Dict{{"Blob", Value{std::string("x")}}, {"Kept", Value{true}}}});
    auto at = bytes.find("\x51x");
    // If the encoding no longer contains this pattern, the test stops instead of checking an
    // unchanged plist.
    ASSERT_NE(at, std::string::npos);
    bytes[at] = '\x41';
    // Only the entry whose value cannot be read is dropped. The rest of the dictionary is kept.
    EXPECT_EQ(readPlistDictionary(bytes), (Value::Dict{{"Kept", Value{true}}}));
}
