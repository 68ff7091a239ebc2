// Feeds arbitrary bytes to the binary property-list reader: walks the objects
// as a typed decoder would (claiming containers, looking keys up), converts
// the top object to a value tree, and checks that writing that tree and
// reading it back gives the same tree, bit for bit.
#include <bit>
#include <cstdint>
#include <cstring>

#include "platform/BinaryPlistReader.h"
#include "platform/BinaryPlistWriter.h"

using namespace spanwell::bplist;

namespace {

bool same(const Value& a, const Value& b);

// Comparing bit patterns makes a NaN equal to itself and keeps 0.0 apart from -0.0, which
// operator== would not.
bool sameBits(double x, double y) { return std::bit_cast<uint64_t>(x) == std::bit_cast<uint64_t>(y); }

bool same(const Value& a, const Value& b) {
    // With equal variant indexes, b holds the same alternative, so each b.get below is non-null
    // once a.get succeeds.
    if (a.v.index() != b.v.index()) return false;
    if (auto x = a.get<double>()) return sameBits(*x, *b.get<double>());
    if (auto x = a.get<spanwell::Date>()) return sameBits(x->seconds, b.get<spanwell::Date>()->seconds);
    if (auto x = a.get<Value::Array>()) {
        auto y = b.get<Value::Array>();
        if (x->size() != y->size()) return false;
        for (size_t i = 0; i < x->size(); ++i)
            if (!same((*x)[i], (*y)[i])) return false;
        return true;
    }
    if (auto x = a.get<Value::Dict>()) {
        auto y = b.get<Value::Dict>();
        if (x->size() != y->size()) return false;
        for (size_t i = 0; i < x->size(); ++i)
            if ((*x)[i].key != (*y)[i].key || !same((*x)[i].value, (*y)[i].value)) return false;
        return true;
    }
    // Every other alternative falls back to Value's own operator==.
    return a == b;
}

void walk(Reader& reader, ObjectRef ref, int depth) {
    auto type = reader.type(ref);
    // The depth cap stops recursion on inputs nested arbitrarily deep.
    if (!type || depth > 200) return;
    if (*type == Type::array) {
        auto view = reader.array(ref);
        // A container is walked only when claimContainer accepts it; a failed claim ends the
        // descent at this object.
        if (!view || !reader.claimContainer(ref)) return;
        // The index runs up to size() inclusive, so at() is also called with one index past the
        // last element.
        for (uint64_t i = 0; i <= view->size(); ++i) walk(reader, view->at(i), depth + 1);
    } else if (*type == Type::dict) {
        auto view = reader.dict(ref);
        if (!view || !reader.claimContainer(ref)) return;
        for (uint64_t i = 0; i <= view->size(); ++i) {
            if (auto key = reader.string(view->key(i))) {
                auto found = view->find(*key);
                if (!found) __builtin_trap();  // a key that is there must be found
            }
            walk(reader, view->value(i), depth + 1);
        }
        (void)view->find("id");
    } else {
        (void)reader.integer(ref);
        (void)reader.unsignedInteger(ref);
        (void)reader.real(ref);
        (void)reader.date(ref);
        (void)reader.boolean(ref);
        (void)reader.string(ref);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    auto reader = Reader::open({data, size});
    if (!reader) return 0;
    walk(*reader, reader->top(), 0);
    // The value tree is built with limits of depth 100 and 1 << 22 = 4,194,304 bytes.
    auto value = reader->value(reader->top(), {.maxDepth = 100, .maxBytes = 1 << 22});
    if (!value) return 0;
    MemorySink sink;
    // A tree the reader produced must always be writable, so an encoding failure traps.
    if (!encodeDocument(sink, [&](Writer& w) { return write(w, *value); })) __builtin_trap();
    auto again = Reader::open(sink.bytes);
    if (!again) __builtin_trap();
    auto back = again->value(again->top(), {.maxDepth = 100, .maxBytes = 1 << 22});
    // Uses same rather than ==, so floating-point values and dates must come back with identical
    // bits.
    if (!back || !same(*back, *value)) __builtin_trap();
    return 0;
}
