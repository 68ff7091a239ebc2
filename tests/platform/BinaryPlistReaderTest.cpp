/*
 * Tests the binary plist reader against files built byte by byte and against files made by the
 * writer. `hex` and `assemble` lay out a file as the eight-byte magic, the objects, the offset
 * table and a 32-byte trailer. An optional callback edits the `Layout` after the real positions
 * are known, so a test can break one field and keep the rest intact. The tests check several
 * things: that `Reader::open` refuses a bad frame, that `value()` refuses a damaged object, and
 * that depth, size and shared-reference limits stop a walk. They also check the typed accessors,
 * the container views and the conversion of stored strings.
 */
#include <gtest/gtest.h>

#include <functional>

#include "platform/BinaryPlistSupport.h"
#include "platform/BinaryPlistText.h"
#include "support/TableRowName.h"

using namespace spanwell;
using namespace spanwell::bplist;

namespace {

// Removes spaces and then reads the digits two at a time, so "a1 01" gives {0xa1, 0x01}. A lone
// trailing digit is dropped, and a non-hex pair makes `std::stoi` throw.
std::vector<uint8_t> hex(std::string_view text) {
    std::vector<uint8_t> out;
    std::string digits;
    for (char c : text)
        if (c != ' ') digits.push_back(c);
    for (size_t i = 0; i + 1 < digits.size(); i += 2)
        out.push_back(static_cast<uint8_t>(std::stoi(digits.substr(i, 2), nullptr, 16)));
    return out;
}

// The trailer and offset table of a hand-made file, before a test damages them.
struct Layout {
    // Eight characters written as they are, so a test can swap in another magic of the same
    // length.
    std::string magic = "bplist00";
    // Width in bytes of each entry in the offset table. The same value goes into the trailer, so
    // the table and the trailer always agree on it.
    unsigned offsetSize = 1;
    // Written only into the trailer; the object bytes always use one-byte references whatever this
    // says.
    unsigned refSize = 1;
    // Object count stored in the trailer. `assemble` sets it to the number of objects given,
    // unless the callback changes it.
    uint64_t count = 0;
    // Index of the top object in the offset table.
    uint64_t top = 0;
    // Byte position of the offset table, counted from the start of the file including the magic.
    uint64_t tableOffset = 0;
    // One absolute byte position per object, in the order the objects were given.
    std::vector<uint64_t> offsets;
};

// Writes the low `size` bytes of `value`, most significant first; 0x0102 with size 4 gives 00 00
// 01 02. The `i < 8` guard writes zero for byte positions past the eighth, because shifting a
// 64-bit value by 64 or more is undefined. So size 9 yields a zero byte followed by the eight
// value bytes.
void putBigEndian(std::vector<uint8_t>& out, uint64_t value, unsigned size) {
    for (unsigned i = size; i-- > 0;) out.push_back(static_cast<uint8_t>(i < 8 ? value >> (8 * i) : 0));
}

// A file of the given objects (hex, in order), with 1-byte offsets and references.
std::vector<uint8_t> assemble(std::initializer_list<std::string_view> objects,
                              const std::function<void(Layout&)>& damage = {}) {
    Layout layout;
    std::vector<uint8_t> body;
    for (auto object : objects) {
        // Objects start at byte 8, after the magic. For {"a1 01", "10 07"} the offsets are 8 and
        // 10, and the table sits at 12.
        layout.offsets.push_back(8 + body.size());
        auto bytes = hex(object);
        body.insert(body.end(), bytes.begin(), bytes.end());
    }
    layout.count = layout.offsets.size();
    layout.tableOffset = 8 + body.size();
    // The callback runs after the true offsets, count and table position are set, so it can read
    // them (for example `l.tableOffset`) or overwrite them. The file is then written from the
    // edited layout.
    if (damage) damage(layout);
    std::vector<uint8_t> file(layout.magic.begin(), layout.magic.end());
    file.insert(file.end(), body.begin(), body.end());
    // With an offset size of 0 this loop writes nothing, so the table takes no bytes at all.
    for (uint64_t offset : layout.offsets) putBigEndian(file, offset, layout.offsetSize);
    // The trailer: six zero bytes, the offset and reference sizes, then count, top and table
    // offset as eight-byte big-endian fields. That is 32 bytes in all.
    file.insert(file.end(), 6, 0);
    file.push_back(static_cast<uint8_t>(layout.offsetSize));
    file.push_back(static_cast<uint8_t>(layout.refSize));
    putBigEndian(file, layout.count, 8);
    putBigEndian(file, layout.top, 8);
    putBigEndian(file, layout.tableOffset, 8);
    return file;
}

}  // namespace

TEST(BinaryPlistReader, OpenRefusesABrokenFrame) {
    // A one-element array whose single reference is object 1, followed by the integer 7. This file
    // must open, so each row below differs from a file that is known to be good.
    const auto valid = assemble({"a1 01", "10 07"});
    ASSERT_TRUE(Reader::open(valid));
    // Each row must fail at `open` itself. Among them, "count wraps" sets 2^63 entries of eight
    // bytes each, a table of 2^66 bytes, which is 0 in 64-bit arithmetic. "table offset wraps"
    // puts the table so near UINT64_MAX that adding its length passes zero.
    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
    } cases[] = {
        {"empty", {}},
        {"header only", hex("62706c6973743030")},
        {"one byte short", {valid.begin(), valid.end() - 1}},
        {"no trailer", {valid.begin(), valid.end() - 32}},
        {"magic", assemble({"10 07"}, [](Layout& l) { l.magic = "bplist01"; })},
        {"other magic", assemble({"10 07"}, [](Layout& l) { l.magic = "xplist00"; })},
        {"offset size 0", assemble({"10 07"}, [](Layout& l) { l.offsetSize = 0; })},
        {"offset size 9", assemble({"10 07"}, [](Layout& l) { l.offsetSize = 9; })},
        {"ref size 0", assemble({"10 07"}, [](Layout& l) { l.refSize = 0; })},
        {"ref size 9", assemble({"10 07"}, [](Layout& l) { l.refSize = 9; })},
        {"no objects", assemble({"10 07"}, [](Layout& l) { l.count = 0; })},
        {"top past the end", assemble({"10 07"}, [](Layout& l) { l.top = 1; })},
        {"top huge", assemble({"10 07"}, [](Layout& l) { l.top = UINT64_MAX; })},
        {"table in the header", assemble({"10 07"}, [](Layout& l) { l.tableOffset = 3; })},
        {"table past the end", assemble({"10 07"}, [](Layout& l) { l.tableOffset = 100; })},
        {"table offset wraps", assemble({"10 07"}, [](Layout& l) { l.tableOffset = UINT64_MAX - 4; })},
        {"table overruns", assemble({"10 07"}, [](Layout& l) { l.count = 1000; })},
        {"count wraps", assemble({"10 07"}, [](Layout& l) { l.count = uint64_t{1} << 63, l.offsetSize = 8; })},
        {"top in the header", assemble({"10 07"}, [](Layout& l) { l.offsets[0] = 2; })},
        {"top in the table", assemble({"10 07"}, [](Layout& l) { l.offsets[0] = l.tableOffset; })},
        {"top far away", assemble({"10 07"}, [](Layout& l) { l.offsets[0] = 0xFF; })},
    };
    for (const auto& c : cases) {
        // Labels the failing row in the test output in addition to the `what` text.
        SCOPED_TRACE(::spanwell::testing::tableRowName(c, cases));
        EXPECT_FALSE(Reader::open(c.bytes)) << c.what;
    }
}

TEST(BinaryPlistReader, DamagedObjectsGiveNothing) {
    // Object 0 is the top: an array holding object 1, or object 1 itself damaged.
    struct Case {
        // The frame of each row is valid, so `open` must succeed. Some rows are well-formed
        // objects of kinds that `value()` is still expected to refuse, such as null, fill, data,
        // uid and set.
        const char* what;
        std::vector<uint8_t> bytes;
    } cases[] = {
        {"element ref out of range", assemble({"a1 05", "10 07"})},
        {"element offset in the table", assemble({"a1 01", "10 07"}, [](Layout& l) { l.offsets[1] = l.tableOffset; })},
        {"element offset in the header", assemble({"a1 01", "10 07"}, [](Layout& l) { l.offsets[1] = 0; })},
        {"short integer", assemble({"a1 01", "13 0102"})},
        {"short 16-byte integer", assemble({"a1 01", "14 0000000000000000 00"})},
        {"short real", assemble({"a1 01", "23 3ff0"})},
        {"short float", assemble({"a1 01", "22 3f"})},
        {"short date", assemble({"a1 01", "33 00000000"})},
        {"short string", assemble({"a1 01", "55 616263"})},
        {"short UTF-16", assemble({"a1 01", "62 0041 00"})},
        {"short array", assemble({"a1 01", "a3 00"})},
        {"short dict", assemble({"a1 01", "d2 00 00 00"})},
        {"short length", assemble({"a1 01", "5f 13 0000"})},
        {"huge ASCII length", assemble({"a1 01", "5f 13 7fffffffffffffff 41"})},
        {"huge ASCII length, all ones", assemble({"a1 01", "5f 13 ffffffffffffffff 41"})},
        {"UTF-16 length doubling wraps", assemble({"a1 01", "6f 13 8000000000000001 0041"})},
        {"huge array", assemble({"af 13 4000000000000000 00"})},
        {"huge dict", assemble({"df 13 ffffffffffffffff 00 00"})},
        {"length that is not an integer", assemble({"a1 01", "5f 23 4008000000000000 414243"})},
        {"16-byte length", assemble({"a1 01", "5f 14 00000000000000000000000000000003 414243"})},
        {"ASCII string with a high byte", assemble({"a1 01", "52 6180"})},
        {"integer of 2^64", assemble({"a1 01", "14 0000000000000001 0000000000000000"})},
        {"integer below INT64_MIN", assemble({"a1 01", "14 ffffffffffffffff 0000000000000000"})},
        {"null", assemble({"a1 01", "00"})},
        {"fill", assemble({"a1 01", "0f"})},
        {"data", assemble({"a1 01", "41 00"})},
        {"uid", assemble({"a1 01", "80 01"})},
        {"set", assemble({"a1 01", "c0"})},
        {"32-byte integer", assemble({"a1 01", "15 00"})},
        {"2-byte real", assemble({"a1 01", "21 0000"})},
        {"4-byte date", assemble({"a1 01", "32 00000000"})},
        {"dict with an integer key", assemble({"d1 01 01", "10 07"})},
        {"array holding itself", assemble({"a1 00"})},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::spanwell::testing::tableRowName(c, cases));
        // Asserting that `open` succeeds ensures the later refusal comes from decoding the object,
        // not from the frame.
        auto reader = Reader::open(c.bytes);
        ASSERT_TRUE(reader) << c.what;
        // `value()` on the top object must give an empty result for every row, including a row
        // nested one level inside an array.
        EXPECT_FALSE(reader->value(reader->top())) << c.what;
    }
}

TEST(BinaryPlistReader, DeepNestingStopsAtTheDepthLimit) {
    MemorySink sink;
    // Room for 2000 objects, more than the 1001 arrays built here.
    Writer w(sink, 2000);
    ObjectRef inner = w.array({});
    // Wraps the previous array in a new one-element array. The top ends up 1000 arrays above an
    // empty one, which makes 1001 levels.
    for (int i = 0; i < 1000; ++i) inner = w.array({&inner, 1});
    ASSERT_TRUE(w.finish(inner));
    auto reader = Reader::open(sink.bytes);
    ASSERT_TRUE(reader);
    // With the default options the walk is refused, yet `maxDepth = 1001` lets the same file
    // decode.
    EXPECT_FALSE(reader->value(reader->top()));
    EXPECT_TRUE(reader->value(reader->top(), {.maxDepth = 1001}));
}

// 64 arrays, each holding the next one twice: 2^64 paths to the last one.
std::vector<uint8_t> exponentialFile() {
    MemorySink sink;
    // A limit of 100 covers the 65 objects: one string and 64 arrays.
    Writer w(sink, 100);
    ObjectRef inner = w.string("boom");
    for (int i = 0; i < 64; ++i) {
        // Both slots hold the same reference, so each array is written once but reached along two
        // paths.
        ObjectRef pair[] = {inner, inner};
        inner = w.array(pair);
    }
    // An `EXPECT` inside this helper still records a failure against the test that calls it.
    EXPECT_TRUE(w.finish(inner));
    return sink.bytes;
}

TEST(BinaryPlistReader, SharedReferencesCannotBlowUp) {
    auto bytes = exponentialFile();
    auto reader = Reader::open(bytes);
    ASSERT_TRUE(reader);
    // Expanding the whole tree would produce 2^64 copies of "boom", so `value()` must refuse it.
    EXPECT_FALSE(reader->value(reader->top()));

    // A decoder that claims each container meets the second reference to the
    // same array and stops, after visiting each container once.
    int visits = 0;
    // Declared as a `std::function` so the lambda can call itself through the captured reference.
    std::function<bool(ObjectRef)> decode = [&](ObjectRef ref) {
        // Any object that is not an array must be the string at the bottom of the chain.
        if (reader->type(ref) != Type::array) return reader->string(ref).has_value();
        // A second claim on the same container fails. The walk goes down the first elements to the
        // deepest array, whose two string elements succeed. Back one level up, the second element
        // is that same array, already claimed, so false propagates to the top. Each of the 64
        // arrays is counted exactly once.
        if (!reader->claimContainer(ref)) return false;
        ++visits;
        auto view = reader->array(ref);
        for (uint64_t i = 0; i < view->size(); ++i)
            if (!decode(view->at(i))) return false;
        return true;
    };
    EXPECT_FALSE(decode(reader->top()));
    EXPECT_EQ(visits, 64);
}

TEST(BinaryPlistReader, ClaimsFollowTheObjectsOffset) {
    // Refs 1 and 2 name the same array bytes.
    auto bytes = assemble({"a2 01 02", "a0", "10 07"}, [](Layout& l) { l.offsets[2] = l.offsets[1]; });
    auto reader = Reader::open(bytes);
    ASSERT_TRUE(reader);
    EXPECT_TRUE(reader->claimContainer(0));
    EXPECT_FALSE(reader->claimContainer(0));
    EXPECT_TRUE(reader->claimContainer(1));
    EXPECT_FALSE(reader->claimContainer(2));
    // Ref 3 equals the object count, so it lies outside the table.
    EXPECT_FALSE(reader->claimContainer(3));
    EXPECT_FALSE(reader->claimContainer(noObject));
    // Claims do not affect the value tree, which copies the shared array.
    EXPECT_EQ(reader->value(0), (Value{Value::Array{Value{Value::Array{}}, Value{Value::Array{}}}}));
}

TEST(BinaryPlistReader, ValueSizeLimit) {
    // About 100,000 bytes of text alone, before any overhead for the array and the strings. A
    // `maxBytes` of 100000 is therefore below the size of the tree, while the default limit allows
    // it.
    Value doc{Value::Array(1000, Value{std::string(100, 's')})};
    auto bytes = encodeValue(doc);
    auto reader = Reader::open(bytes);
    ASSERT_TRUE(reader);
    EXPECT_EQ(reader->value(reader->top()), doc);
    EXPECT_FALSE(reader->value(reader->top(), {.maxBytes = 100000}));
}

// Each row holds one integer object as the top. The rows show that the 1-, 2- and 4-byte forms
// read as unsigned, the 8-byte form as signed, and the 16-byte form as either, when the value
// fits.
TEST(BinaryPlistReader, IntegerRanges) {
    struct Case {
        const char* object;
        std::optional<int64_t> integer;
        std::optional<uint64_t> unsignedInteger;
    } cases[] = {
        {"10 ff", 255, 255},
        {"11 ffff", 65535, 65535},
        {"12 ffffffff", 4294967295, 4294967295u},  // 1, 2 and 4-byte forms are unsigned
        {"13 ffffffffffffffff", -1, std::nullopt},
        {"13 8000000000000000", INT64_MIN, std::nullopt},
        {"13 7fffffffffffffff", INT64_MAX, uint64_t{INT64_MAX}},
        {"14 0000000000000000 0000000000000005", 5, 5},
        {"14 0000000000000000 ffffffffffffffff", std::nullopt, UINT64_MAX},
        {"14 ffffffffffffffff fffffffffffffffe", -2, std::nullopt},
        {"14 0000000000000001 0000000000000000", std::nullopt, std::nullopt},
    };
    // A value such as 2^64, in the last row, fits neither accessor, so both must be empty.
    for (const auto& c : cases) {
        SCOPED_TRACE(::spanwell::testing::tableRowName(c, cases));
        auto bytes = assemble({c.object});
        auto reader = Reader::open(bytes);
        ASSERT_TRUE(reader) << c.object;
        EXPECT_EQ(reader->type(0), Type::integer);
        EXPECT_EQ(reader->integer(0), c.integer) << c.object;
        EXPECT_EQ(reader->unsignedInteger(0), c.unsignedInteger) << c.object;
    }
}

// Each row is a string object as the top. Unpaired surrogates become U+FFFD, and the low
// surrogates DC80 and DCFF in the rows come back as the raw bytes 0x80 and 0xFF. "61 dcff" is also
// what the writer makes for the byte 0xFF.
TEST(BinaryPlistReader, ForeignUtf16AndFloats) {
    struct Case {
        const char* object;
        std::string text;
    } cases[] = {
        {"62 d83d de00", "\xF0\x9F\x98\x80"},
        {"61 d800", "\xEF\xBF\xBD"},                   // lone high surrogate
        {"62 d800 0041", "\xEF\xBF\xBD" "A"},
        {"61 dc41", "\xEF\xBF\xBD"},                   // low surrogate outside the escape range
        {"62 dc00 d800", "\xEF\xBF\xBD\xEF\xBF\xBD"},  // a pair in the wrong order
        {"61 dc80", "\x80"},                           // an escaped byte
        {"63 0041 dcff 00e9", "A\xFF\xC3\xA9"},
        {"62 0069 0064", "id"},                        // ASCII text stored as UTF-16
        {"52 6964", "id"},
        {"60", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::spanwell::testing::tableRowName(c, cases));
        auto bytes = assemble({c.object});
        auto reader = Reader::open(bytes);
        ASSERT_TRUE(reader) << c.object;
        EXPECT_EQ(reader->string(0), c.text) << c.object;
        // The stored bytes compare and copy to the same text without a copy first.
        auto stored = reader->stringBytes(0);
        ASSERT_TRUE(stored) << c.object;
        EXPECT_TRUE(textEquals(*stored, c.text)) << c.object;
        EXPECT_FALSE(textEquals(*stored, c.text + "x")) << c.object;
        if (!c.text.empty()) {
            // Dropping the last byte checks that a prefix does not count as equal. For
            // "\xEF\xBF\xBD" this cuts the encoding of one character in half.
            EXPECT_FALSE(textEquals(*stored, c.text.substr(0, c.text.size() - 1))) << c.object;
        }
        // Only an upper bound is required, because a UTF-16 unit may expand to between one and
        // three bytes of output.
        EXPECT_GE(maxTextSize(*stored), c.text.size()) << c.object;
        std::string copied(100, 'z');
        assignText(*stored, copied);
        EXPECT_EQ(copied, c.text) << c.object;
    }
    // A four-byte real; 0x3fc00000 is 1.5 as a single-precision float and must read back as the
    // double 1.5.
    auto floats = assemble({"22 3fc00000"});
    EXPECT_EQ(Reader::open(floats)->real(0), 1.5);
}

TEST(BinaryPlistReader, AccessorsRefuseOtherTypes) {
    // Object 0 is an array referring to objects 1 through 6, and each of those has a different
    // kind. The rows below pair each object with its kind.
    auto bytes = assemble({"a6 01 02 03 04 05 06", "51 41", "10 07", "23 3ff0000000000000",
                           "33 0000000000000000", "09", "d0"});
    auto reader = Reader::open(bytes);
    ASSERT_TRUE(reader);
    struct Case {
        ObjectRef ref;
        Type type;
    } cases[] = {{0, Type::array}, {1, Type::string}, {2, Type::integer}, {3, Type::real},
                 {4, Type::date},  {5, Type::boolean}, {6, Type::dict}};
    for (const auto& c : cases) {
        SCOPED_TRACE(::spanwell::testing::tableRowName(c, cases));
        EXPECT_EQ(reader->type(c.ref), c.type);
        EXPECT_EQ(reader->array(c.ref).has_value(), c.type == Type::array) << c.ref;
        EXPECT_EQ(reader->string(c.ref).has_value(), c.type == Type::string) << c.ref;
        EXPECT_EQ(reader->integer(c.ref).has_value(), c.type == Type::integer) << c.ref;
        EXPECT_EQ(reader->unsignedInteger(c.ref).has_value(), c.type == Type::integer) << c.ref;
        EXPECT_EQ(reader->real(c.ref).has_value(), c.type == Type::real) << c.ref;
        EXPECT_EQ(reader->date(c.ref).has_value(), c.type == Type::date) << c.ref;
        EXPECT_EQ(reader->boolean(c.ref).has_value(), c.type == Type::boolean) << c.ref;
        EXPECT_EQ(reader->dict(c.ref).has_value(), c.type == Type::dict) << c.ref;
    }
    // The file holds seven objects, so ref 7 is out of range and has no type.
    EXPECT_FALSE(reader->type(7));
    EXPECT_FALSE(reader->type(noObject));
}

TEST(BinaryPlistReader, ContainerViews) {
    // {"id": 7, 5: "x", "café": true} and an array of two.
    auto bytes = assemble({"d3 01 02 03 04 05 06", "52 6964", "10 05", "64 0063 0061 0066 00e9", "10 07",
                           "51 78", "09", "a2 02 09"},
                          [](Layout& l) { l.top = 7; });
    auto reader = Reader::open(bytes);
    ASSERT_TRUE(reader);
    auto dict = reader->dict(0);
    ASSERT_TRUE(dict);
    EXPECT_EQ(dict->size(), 3u);
    EXPECT_EQ(dict->find("id"), 4u);
    // The key is stored as UTF-16, and the lookup takes UTF-8 text.
    EXPECT_EQ(dict->find("caf\xC3\xA9"), 6u);
    // The integer key 5 is never matched by a text lookup.
    EXPECT_EQ(dict->find("x"), std::nullopt);  // a value, not a key
    // A prefix of a key is not a match.
    EXPECT_EQ(dict->find("i"), std::nullopt);
    EXPECT_EQ(dict->key(1), 2u);
    EXPECT_EQ(dict->value(2), 6u);
    // Index 3 equals the size, so both the key and the value come back as `noObject`.
    EXPECT_EQ(dict->key(3), noObject);
    EXPECT_EQ(dict->value(3), noObject);

    auto list = reader->array(reader->top());
    ASSERT_TRUE(list);
    EXPECT_EQ(list->size(), 2u);
    EXPECT_EQ(reader->integer(list->at(0)), 5);
    // The view returns the stored reference 9 without checking it against the object count;
    // `type()` then refuses it.
    EXPECT_EQ(list->at(1), 9u);  // stored as is, refused on use
    EXPECT_FALSE(reader->type(list->at(1)));
    EXPECT_EQ(list->at(2), noObject);
}

TEST(BinaryPlistReader, EveryPrefixOfAFileIsRefused) {
    Value doc{Value::Dict{{"name", Value{std::string("caf\xC3\xA9")}}, {"size", Value{int64_t{1} << 40}},
                          {"list", Value{Value::Array{Value{true}, Value{Date{-5}}, Value{2.5}}}}}};
    auto bytes = encodeValue(doc);
    // Each strict prefix, from the empty file up to one byte short, must fail at `open`.
    for (size_t n = 0; n < bytes.size(); ++n) {
        // The cast to `long` gives the iterator arithmetic a signed distance.
        std::vector<uint8_t> prefix(bytes.begin(), bytes.begin() + static_cast<long>(n));
        EXPECT_FALSE(Reader::open(prefix)) << n;
    }
    // The full file, by contrast, decodes to the original document.
    EXPECT_EQ(decodeValue(bytes), doc);
}
