#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <bit>
#include <cmath>
#include <fstream>
#include <iterator>
#include <limits>
#include <thread>

#include "platform/BinaryPlistSupport.h"
#include "support/OffsetSink.h"
#include "support/TemporaryFolder.h"
#include "support/TableRowName.h"

using namespace spanwell;
using namespace spanwell::bplist;
namespace fx = spanwell::testing;

namespace {

Value str(std::string s) { return Value{std::move(s)}; }
Value i64(int64_t i) { return Value{i}; }
Value u64(uint64_t u) { return Value{u}; }

Value::Array numbered(int n) {
    Value::Array out;
    for (int i = 0; i < n; ++i) out.push_back(i64(i * 1000));
    return out;
}

// The bytes of the one object of a single-object document (between the header and the offset table).
std::vector<uint8_t> objectBytes(const std::function<ObjectRef(Writer&)>& make) {
    MemorySink sink;
    EXPECT_TRUE(encodeDocument(sink, make));
    const auto& b = sink.bytes;
    uint64_t tableOffset = 0;
    for (size_t i = b.size() - 8; i < b.size(); ++i) tableOffset = (tableOffset << 8) | b[i];
    return {b.begin() + 8, b.begin() + static_cast<long>(tableOffset)};
}

std::vector<uint8_t> hex(std::string_view text) {
    std::vector<uint8_t> out;
    for (size_t i = 0; i + 1 < text.size(); i += 2) {
        if (text[i] == ' ') --i;
        else out.push_back(static_cast<uint8_t>(std::stoi(std::string(text.substr(i, 2)), nullptr, 16)));
    }
    return out;
}

}  // namespace

TEST(BinaryPlistRoundTrip, EveryTypeAndEdgeValue) {
    const Value cases[] = {
        str(""),
        str("fourteen chars"),
        str("fifteen chars!!"),
        str("sixteen chars!!!"),
        str(std::string(300, 'p')),
        str(std::string("nul\0inside", 10)),
        str("caf\xC3\xA9 \xE6\x97\xA5\xE6\x9C\xAC \xF0\x9F\x98\x80"),  // é, CJK, an emoji (surrogate pair)
        str(std::string(20, 'x') + "\xC3\xA9"),                         // non-ASCII of 21 units
        str(std::string(200, 'x') + "\xC3\xA9"),                        // long non-ASCII
        // Bytes that are not UTF-8: stray continuation, truncated sequence,
        // overlong form, encoded surrogate, beyond U+10FFFF, lone 0xFF.
        str("/home/u/\x80\xBF"),
        str("a\xC3"),
        str("\xE2\x82z"),
        str("\xC0\xAF"),
        str("\xED\xA0\x80"),
        str("\xF4\x90\x80\x80"),
        str("\xFF\xF0\x9F\x98\x80\xFF"),
        i64(0), i64(255), i64(256), i64(65535), i64(65536), i64(4294967295), i64(4294967296),
        i64(-1), i64(INT64_MAX), i64(INT64_MIN),
        u64(uint64_t{1} << 63), u64((uint64_t{1} << 63) + 1), u64(UINT64_MAX),
        Value{0.0}, Value{1.5}, Value{-2.25e300}, Value{std::numeric_limits<double>::denorm_min()},
        Value{std::numeric_limits<double>::infinity()},
        Value{Date{0}}, Value{Date{-1.25}}, Value{Date{-335359785}}, Value{Date::distantPast()},
        Value{Date::distantFuture()}, Value{Date{7.0e8 + 0.5}},
        Value{true}, Value{false},
        Value{Value::Array{}}, Value{Value::Dict{}},
        Value{numbered(15)}, Value{numbered(16)},
        Value{Value::Dict{{"zeta", i64(1)}, {"alpha", Value{Value::Dict{{"", str("empty key")}}}},
                          {"dup", i64(2)}, {"dup", i64(3)}}},
    };
    for (const Value& v : cases) {
        SCOPED_TRACE(::spanwell::testing::tableRowName(v, cases));
        auto bytes = encodeValue(v);
        auto back = decodeValue(bytes);
        ASSERT_TRUE(back) << ::testing::PrintToString(v);
        EXPECT_EQ(*back, v);
    }
}

TEST(BinaryPlistRoundTrip, NegativeZeroKeepsItsSign) {
    auto back = decodeValue(encodeValue(Value{-0.0}));
    ASSERT_TRUE(back && back->get<double>());
    EXPECT_TRUE(std::signbit(*back->get<double>()));
}

TEST(BinaryPlistRoundTrip, ContainersOfManyElements) {
    Value::Dict wide;
    for (int i = 0; i < 70000; ++i) wide.push_back({"key" + std::to_string(i), str(std::string(i % 90, 'v'))});
    Value doc{Value::Array{Value{std::move(wide)}, Value{numbered(300)}}};
    auto back = decodeValue(encodeValue(doc));
    ASSERT_TRUE(back);
    EXPECT_EQ(*back, doc);
}

// The published encodings, byte for byte.
TEST(BinaryPlistWriter, ObjectEncodings) {
    struct Case {
        const char* what;
        std::function<ObjectRef(Writer&)> make;
        const char* bytes;
    } cases[] = {
        {"0", [](Writer& w) { return w.integer(0); }, "1000"},
        {"255", [](Writer& w) { return w.integer(255); }, "10ff"},
        {"256", [](Writer& w) { return w.integer(256); }, "110100"},
        {"65536", [](Writer& w) { return w.integer(65536); }, "1200010000"},
        {"2^32", [](Writer& w) { return w.integer(int64_t{1} << 32); }, "130000000100000000"},
        {"-1", [](Writer& w) { return w.integer(-1); }, "13ffffffffffffffff"},
        {"u 7", [](Writer& w) { return w.unsignedInteger(7); }, "1007"},
        {"UINT64_MAX", [](Writer& w) { return w.unsignedInteger(UINT64_MAX); },
         "14 0000000000000000 ffffffffffffffff"},
        {"1.0", [](Writer& w) { return w.real(1.0); }, "23 3ff0000000000000"},
        {"date -1", [](Writer& w) { return w.date(Date{-1}); }, "33 bff0000000000000"},
        {"true", [](Writer& w) { return w.boolean(true); }, "09"},
        {"false", [](Writer& w) { return w.boolean(false); }, "08"},
        {"abc", [](Writer& w) { return w.string("abc"); }, "53616263"},
        {"15 chars", [](Writer& w) { return w.string("abcdefghijklmno"); },
         "5f100f 6162636465666768696a6b6c6d6e6f"},
        {"e acute", [](Writer& w) { return w.string("\xC3\xA9"); }, "6100e9"},
        {"emoji", [](Writer& w) { return w.string("\xF0\x9F\x98\x80"); }, "62d83dde00"},
        {"bad byte", [](Writer& w) { return w.string("\xFF"); }, "61dcff"},
        {"empty array", [](Writer& w) { return w.array({}); }, "a0"},
        {"empty dict", [](Writer& w) { return w.dict({}, {}); }, "d0"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::spanwell::testing::tableRowName(c, cases));
        EXPECT_EQ(objectBytes(c.make), hex(c.bytes)) << c.what;
    }
}

TEST(BinaryPlistWriter, ReferenceSizeFollowsTheObjectCount) {
    struct Case {
        uint64_t maxObjects;
        unsigned refSize;
    } cases[] = {{5, 1}, {256, 1}, {257, 2}, {65536, 2}, {65537, 4}, {uint64_t{1} << 32, 4},
                 {(uint64_t{1} << 32) + 1, 8}};
    for (const auto& c : cases) {
        SCOPED_TRACE(::spanwell::testing::tableRowName(c, cases));
        MemorySink sink;
        Writer w(sink, c.maxObjects);
        EXPECT_EQ(w.refSize(), c.refSize) << c.maxObjects;
        ObjectRef k = w.string("k");
        ObjectRef list = w.array(std::vector<ObjectRef>{w.integer(1), w.boolean(true)});
        ASSERT_TRUE(w.finish(w.dict({&k, 1}, {&list, 1})));
        EXPECT_EQ(sink.bytes[sink.bytes.size() - 25], c.refSize);
        auto back = decodeValue(sink.bytes);
        ASSERT_TRUE(back) << c.maxObjects;
        EXPECT_EQ(*back, (Value{Value::Dict{{"k", Value{Value::Array{i64(1), Value{true}}}}}}));
    }
}

TEST(BinaryPlistWriter, OffsetSizeFollowsTheLastOffset) {
    struct Case {
        size_t padding;
        uint8_t offsetSize;
    } cases[] = {{10, 1}, {300, 2}, {70000, 4}};
    for (const auto& c : cases) {
        SCOPED_TRACE(::spanwell::testing::tableRowName(c, cases));
        Value doc{Value::Array{str(std::string(c.padding, 'x')), i64(5)}};
        auto bytes = encodeValue(doc);
        EXPECT_EQ(bytes[bytes.size() - 26], c.offsetSize) << c.padding;
        EXPECT_EQ(decodeValue(bytes), doc);
    }
}

// Sharing goes through a bounded cache, so only a value made again right away
// is sure to be shared.
TEST(BinaryPlistWriter, EqualSmallValuesAreWrittenOnce) {
    MemorySink sink;
    Writer w(sink, 100);
    EXPECT_EQ(w.string("name"), w.string("name"));
    EXPECT_EQ(w.string("caf\xC3\xA9"), w.string("caf\xC3\xA9"));
    EXPECT_EQ(w.integer(42), w.unsignedInteger(42));
    EXPECT_EQ(w.date(Date{5}), w.date(Date{5}));
    EXPECT_EQ(w.boolean(true), w.boolean(true));
    EXPECT_EQ(w.real(2.5), w.real(2.5));
    // Same bits, different kinds; and 0.0 and -0.0 differ.
    EXPECT_NE(w.real(5), w.date(Date{5}));
    EXPECT_NE(w.real(0.0), w.real(-0.0));
    EXPECT_NE(w.integer(1), w.boolean(true));
    EXPECT_NE(w.string("1"), w.integer(1));
    std::string path(200, 'p');
    EXPECT_NE(w.string(path), w.string(path));  // long strings are not hashed
}

TEST(BinaryPlistWriter, ValuesAreSharedOnlyWithRecentCopies) {
    // A reader walking the file in order then finds every shared object close
    // behind it.
    MemorySink sink;
    Writer w(sink, 2 * Writer::shareWindow + 10);
    ObjectRef first = w.integer(7);
    for (uint64_t i = 1; i < Writer::shareWindow; ++i) w.string(std::string(60, 'p'));
    EXPECT_EQ(w.integer(7), first);  // the last object still within the window
    w.string(std::string(60, 'p'));
    w.string(std::string(60, 'p'));
    ObjectRef again = w.integer(7);
    EXPECT_NE(again, first);
    EXPECT_EQ(w.integer(7), again);
    EXPECT_TRUE(w.finish(again));
    auto reader = Reader::open(sink.bytes);
    ASSERT_TRUE(reader);
    EXPECT_EQ(reader->integer(first), 7);
    EXPECT_EQ(reader->integer(again), 7);
}

TEST(BinaryPlistWriter, CountingWriterBoundsTheRealOne) {
    auto encode = [](Writer& w) {
        std::vector<ObjectRef> nodes;
        for (int i = 0; i < 400; ++i) {
            ObjectRef keys[] = {w.string("id"), w.string("bytes")};
            ObjectRef values[] = {w.string("/some/folder/" + std::to_string(i)), w.integer(i % 7)};
            nodes.push_back(w.dict(keys, values));
        }
        return w.array(nodes);
    };
    Writer counter;
    EXPECT_TRUE(counter.isCounting());
    counter.finish(encode(counter));
    MemorySink sink;
    Writer writer(sink, counter.objectCount());
    ASSERT_TRUE(writer.finish(encode(writer)));
    EXPECT_LE(writer.objectCount(), counter.objectCount());
    // 400 dicts and ids, the list, and the keys and sizes shared (bar an eviction or two).
    EXPECT_LT(writer.objectCount(), 400u * 2 + 1 + 30);
    EXPECT_EQ(writer.refSize(), 2u);
    EXPECT_TRUE(Reader::open(sink.bytes).has_value());

    MemorySink small;
    Writer tooSmall(small, 100);
    EXPECT_THROW(encode(tooSmall), std::length_error);
}

TEST(BinaryPlistWriter, MisuseIsRefused) {
    MemorySink sink;
    Writer w(sink, 10);
    ObjectRef one = w.integer(1);
    ObjectRef ahead = one + 1;
    EXPECT_THROW(w.array({&ahead, 1}), std::out_of_range);
    EXPECT_THROW(w.dict({&one, 1}, {}), std::invalid_argument);
    EXPECT_THROW(w.finish(ahead), std::out_of_range);
    EXPECT_TRUE(w.finish(one));
    EXPECT_THROW(w.integer(2), std::logic_error);
    EXPECT_THROW(w.finish(one), std::logic_error);
}

TEST(BinaryPlistWriter, SinkFailureFailsTheDocument) {
    struct FullSink : Sink {
        size_t room;
        std::vector<uint8_t> bytes;
        bool write(std::span<const uint8_t> chunk) override {
            if (chunk.size() > room) return false;
            room -= chunk.size();
            bytes.insert(bytes.end(), chunk.begin(), chunk.end());
            return true;
        }
    };
    auto encode = [](Writer& w) {
        std::vector<ObjectRef> refs;
        for (int i = 0; i < 20000; ++i) refs.push_back(w.string("item " + std::to_string(i)));
        return w.array(refs);
    };
    FullSink full;
    full.room = 100000;
    EXPECT_FALSE(encodeDocument(full, encode));
    FullSink roomy;
    roomy.room = 1 << 20;
    EXPECT_TRUE(encodeDocument(roomy, encode));
}

TEST(BinaryPlistWriter, FileSinkWritesTheDocument) {
    spanwell::testing::TemporaryFolder folder;
    const std::string file = folder / "doc.plist";
    Value doc{Value::Dict{{"version", i64(6)}, {"items", Value{numbered(50000)}}}};
    int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    ASSERT_GE(fd, 0);
    FileSink sink(fd);
    EXPECT_TRUE(encodeDocument(sink, [&](Writer& w) { return write(w, doc); }));
    ::close(fd);
    std::ifstream in(file, std::ios::binary);
    std::vector<uint8_t> bytes{std::istreambuf_iterator<char>(in), {}};
    EXPECT_EQ(bytes, encodeValue(doc));
    EXPECT_EQ(decodeValue(bytes), doc);

    int readOnly = ::open(file.c_str(), O_RDONLY);
    ASSERT_GE(readOnly, 0);
    FileSink broken(readOnly);
    EXPECT_FALSE(encodeDocument(broken, [&](Writer& w) { return write(w, doc); }));
    ::close(readOnly);
}

// A piece is numbered from the writer's count when it starts; the writer
// makes more objects before it takes the piece, so every reference of the
// piece to its own objects moves, while those to the writer's key stay. A
// piece placed for a sink that writes at offsets, and written on another
// thread while the writer goes on, lands byte for byte where append() puts
// it, after the bytes the writer held when it was placed.
TEST(BinaryPlistWriter, APieceLandsRenumberedAfterTheObjectsBeforeIt) {
    struct Case {
        uint64_t before;  // objects the writer makes while the piece is written
        unsigned refSize;
    } cases[] = {{3, 1}, {240, 2}, {65'530, 4}};
    for (const auto& c : cases) {
        SCOPED_TRACE(::spanwell::testing::tableRowName(c, cases));
        const uint64_t maxObjects = c.before + 40;
        auto document = [&](Sink& sink, bool placed) {
            Writer w(sink, maxObjects);
            EXPECT_EQ(w.refSize(), c.refSize);
            ObjectRef key = w.string("name");
            PieceWriter piece(PieceWriter::Start{w.objectCount(), w.refSize(), maxObjects, 16});
            std::vector<ObjectRef> pieceRefs;
            for (int i = 0; i < 3; ++i) {
                ObjectRef list = piece.array(std::vector<ObjectRef>{piece.integer(i), piece.string("caf\xC3\xA9")});
                ObjectRef value = piece.string("piece-" + std::to_string(i));
                ObjectRef keys[] = {key, piece.string("list")};
                ObjectRef values[] = {value, list};
                pieceRefs.push_back(piece.dict(keys, values));
            }
            std::vector<ObjectRef> made;
            for (uint64_t i = 0; i < c.before; ++i) made.push_back(w.integer(static_cast<int64_t>(1000 + i)));
            bool written = true;
            std::thread writing;
            if (placed) {
                Writer::Place place = w.place(piece, pieceRefs);
                EXPECT_FALSE(place.lead.empty());  // the writer's own objects go with the piece
                writing = std::thread([&w, &piece, &written, place] { written = w.writePlaced(piece, place); });
            } else {
                w.append(piece, pieceRefs);
            }
            ObjectRef tail = w.string("after");
            pieceRefs.push_back(tail);
            ObjectRef madeList = w.array(made);
            ObjectRef top = w.array(std::vector<ObjectRef>{w.array(pieceRefs), madeList});
            if (writing.joinable()) writing.join();
            EXPECT_TRUE(written);
            EXPECT_TRUE(w.finish(top));
        };
        MemorySink sink;
        document(sink, false);
        EXPECT_EQ(sink.bytes[sink.bytes.size() - 25], c.refSize);
        fx::OffsetSink atOffsets;
        document(atOffsets, true);
        EXPECT_TRUE(atOffsets.bytes() == sink.bytes);
        EXPECT_EQ(atOffsets.fromOtherThreads(), size_t{2});  // the lead and the piece
        EXPECT_FALSE(atOffsets.writtenInOrder());

        Value::Array expectedPiece;
        for (int i = 0; i < 3; ++i)
            expectedPiece.push_back(Value{Value::Dict{{"name", str("piece-" + std::to_string(i))},
                                                      {"list", Value{Value::Array{i64(i), str("caf\xC3\xA9")}}}}});
        expectedPiece.push_back(str("after"));
        Value::Array expectedMade;
        for (uint64_t i = 0; i < c.before; ++i) expectedMade.push_back(i64(static_cast<int64_t>(1000 + i)));
        auto back = decodeValue(sink.bytes);
        ASSERT_TRUE(back);
        EXPECT_EQ(*back, (Value{Value::Array{Value{expectedPiece}, Value{expectedMade}}}));
    }
}

// A piece is placed only for a sink that writes at offsets, and a placed
// piece that could not be stored fails the document.
TEST(BinaryPlistWriter, APlacedPieceThatIsNotStoredFailsTheDocument) {
    MemorySink inOrder;
    Writer sequential(inOrder, 100);
    PieceWriter piece(PieceWriter::Start{sequential.objectCount(), sequential.refSize(), 100, 8});
    ObjectRef one = piece.integer(1);
    EXPECT_THROW(sequential.place(piece, {&one, 1}), std::logic_error);

    fx::OffsetSink refusing;
    refusing.refuseOtherThreads = true;
    Writer w(refusing, 100);
    PieceWriter refused(PieceWriter::Start{w.objectCount(), w.refSize(), 100, 8});
    ObjectRef two = refused.integer(2);
    Writer::Place place = w.place(refused, {&two, 1});
    bool written = true;
    std::thread([&] { written = w.writePlaced(refused, place); }).join();
    EXPECT_FALSE(written);
    w.placedFailed();
    EXPECT_FALSE(w.finish(w.array(std::vector<ObjectRef>{two})));
}

// A piece ends in a document's writer, never in a trailer of its own; a piece
// takes no pieces, and only a piece starts again.
template <class W>
concept Finishes = requires(W& w, ObjectRef top) { w.finish(top); };
template <class W>
concept TakesPieces = requires(W& w, PieceWriter& piece) { w.append(piece, std::span<ObjectRef>{}); };
template <class W>
concept StartsAgain = requires(W& w, const PieceWriter::Start& start) { w.restart(start); };
static_assert(Finishes<Writer> && !Finishes<PieceWriter>);
static_assert(TakesPieces<Writer> && !TakesPieces<PieceWriter>);
static_assert(StartsAgain<PieceWriter> && !StartsAgain<Writer>);

TEST(BinaryPlistWriter, PiecesThatDoNotFitAreRefused) {
    MemorySink sink;
    Writer w(sink, 300);
    w.string("key");
    PieceWriter::Start start{w.objectCount(), w.refSize(), w.maxObjects(), 8};

    EXPECT_THROW(w.countMore(1), std::logic_error);  // only a counting writer counts ahead

    PieceWriter otherSize(PieceWriter::Start{start.firstRef, 1, 300, 8});
    otherSize.integer(1);
    EXPECT_THROW(w.append(otherSize, {}), std::logic_error);

    PieceWriter ahead(PieceWriter::Start{start.firstRef + 1, start.refSize, 300, 8});
    EXPECT_THROW(w.append(ahead, {}), std::logic_error);

    PieceWriter piece(start);
    ObjectRef one = piece.integer(1);
    ObjectRef notMade = one + 1;
    EXPECT_THROW(w.append(piece, {&notMade, 1}), std::out_of_range);
    w.append(piece, {&one, 1});
    EXPECT_THROW(w.append(piece, {}), std::logic_error);  // used up
    Writer counter;
    PieceWriter forCounter(PieceWriter::Start{0, 8, UINT64_MAX, 8});
    EXPECT_THROW(counter.append(forCounter, {}), std::logic_error);  // a counting writer takes no pieces

    PieceWriter tooMany(PieceWriter::Start{w.objectCount(), w.refSize(), 400, 8});
    for (int i = 0; i < 300; ++i) tooMany.integer(i);
    EXPECT_THROW(w.append(tooMany, {}), std::length_error);

    // A used piece writer serves again from a new start.
    piece.restart(PieceWriter::Start{w.objectCount(), w.refSize(), w.maxObjects(), 8});
    ObjectRef two = piece.integer(2);
    w.append(piece, {&two, 1});
    ASSERT_TRUE(w.finish(w.array(std::vector<ObjectRef>{one, two})));
    EXPECT_EQ(decodeValue(sink.bytes), (Value{Value::Array{i64(1), i64(2)}}));
}

// A piece writer's buffer grows as its piece does, and the values it shares
// stay shared across the growth: a small value written before the buffer
// doubled (twice) and again after it is one object.
TEST(BinaryPlistWriter, ValuesStaySharedWhileAPieceOutgrowsItsBuffer) {
    PieceWriter piece(PieceWriter::Start{0, 4, 1'000'000, 64});
    const ObjectRef before = piece.integer(12345);
    const ObjectRef name = piece.string("name");
    const std::string longText(1000, 'z');
    for (int i = 0; i < 6000; ++i) piece.string(longText + std::to_string(i));  // 6 MB, never shared
    EXPECT_EQ(piece.integer(12345), before);
    EXPECT_EQ(piece.string("name"), name);
    EXPECT_NE(piece.integer(54321), before);
}

// A piece writer keeps its memory from piece to piece: a piece that
// outgrows the writer's first buffer, written by a writer that served a
// piece with a larger cache before, comes out byte for byte as from a new
// writer. The values repeat more often than the small cache holds, so a
// writer that kept sharing through its earlier, larger cache would differ.
TEST(BinaryPlistWriter, APieceComesOutTheSameWhateverItsWriterServedBefore) {
    const std::string longText(1000, 'x');
    auto fill = [&](PieceWriter& piece) {
        std::vector<ObjectRef> refs;
        for (int round = 0; round < 2; ++round)
            for (int i = 0; i < 3000; ++i) {
                ObjectRef text = piece.string(longText + std::to_string(i));
                refs.push_back(piece.array(std::vector<ObjectRef>{text, piece.integer(i % 200)}));
            }
        return refs;
    };
    auto document = [&](PieceWriter& piece, bool restart) {
        MemorySink sink;
        Writer w(sink, 100'000);
        ObjectRef first = w.string("first");
        PieceWriter::Start start{w.objectCount(), w.refSize(), w.maxObjects(), 8};
        if (restart)
            piece.restart(start);
        std::vector<ObjectRef> refs = fill(piece);
        w.append(piece, refs);
        refs.push_back(first);
        EXPECT_TRUE(w.finish(w.array(refs)));
        return sink.bytes;
    };

    PieceWriter fresh(PieceWriter::Start{1, 4, 100'000, 8});
    const std::vector<uint8_t> expected = document(fresh, false);
    EXPECT_GT(expected.size(), size_t{4} << 20);

    PieceWriter used(PieceWriter::Start{1, 4, 100'000, 50'000});
    for (int i = 0; i < 5000; ++i) used.string(longText + std::to_string(i % 300));
    EXPECT_EQ(document(used, true), expected);

    auto back = decodeValue(expected);
    ASSERT_TRUE(back);
    const auto& items = std::get<Value::Array>(back->v);
    ASSERT_EQ(items.size(), size_t{6001});
    EXPECT_EQ(items[5999], (Value{Value::Array{str(longText + "2999"), i64(2999 % 200)}}));
    EXPECT_EQ(items[6000], str("first"));
}
