#pragma once

#include <cstdint>
#include <string>
#include <variant>
#include <vector>

#include "platform/BinaryPlist.h"
#include "base/Date.h"

namespace spanwell::bplist {

class Writer;
struct DictEntry;

// A property-list value held as a tree: for small files and tests. Large
// documents are written and read object by object instead (Writer, Reader).
// Integers read back as int64_t, or as uint64_t only above INT64_MAX.
struct Value {
    using Array = std::vector<Value>;
    using Dict = std::vector<DictEntry>;  // keys in file order
    std::variant<std::string, int64_t, uint64_t, double, Date, bool, Array, Dict> v;

    template <class T>
    const T* get() const {
        return std::get_if<T>(&v);
    }
};

struct DictEntry {
    std::string key;
    Value value;
};

bool operator==(const Value& a, const Value& b);
bool operator==(const DictEntry& a, const DictEntry& b);

// Bounds of Reader::value(): the nesting depth, and the memory of the tree
// made (roughly: each value and entry, plus string bytes), so that a small
// file that refers to one object from many places cannot blow up.
struct ValueLimits {
    unsigned maxDepth = 512;
    uint64_t maxBytes = uint64_t{16} << 20;
};

// Writes `value` and everything in it; returns its reference.
ObjectRef write(Writer& writer, const Value& value);

}  // namespace spanwell::bplist
