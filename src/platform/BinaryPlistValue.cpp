/*
 * Converts between a whole value tree and the object-by-object Reader and Writer. ValueBuilder
 * walks the reader from one reference, dispatching on each object's type and recursing into arrays
 * and dictionaries at one more depth. It charges a running byte budget before each allocation, and
 * any failure below unwinds the whole call to nothing. write goes the other way, writing children
 * before the container that lists them.
 */
#include "platform/BinaryPlistValue.h"

#include "platform/BinaryPlistReader.h"
#include "platform/BinaryPlistWriter.h"

namespace spanwell::bplist {

// Arrays and dicts compare element by element in order, so two dicts with the same entries in
// another order are unequal.
bool operator==(const Value& a, const Value& b) { return a.v == b.v; }
bool operator==(const DictEntry& a, const DictEntry& b) { return a.key == b.key && a.value == b.value; }

namespace {

class ValueBuilder {
public:
    ValueBuilder(const Reader& reader, ValueLimits limits) : reader_(reader), limits_(limits) {}

    std::optional<Value> build(ObjectRef ref, unsigned depth) {
        // The top object is at depth 0, so with the default limit of 512, depths 0 through 512 are
        // accepted. Every value, even a boolean, is charged sizeof(Value).
        if (depth > limits_.maxDepth || !spend(sizeof(Value))) return {};
        auto type = reader_.type(ref);
        if (!type) return {};
        switch (*type) {
            case Type::boolean:
                return wrap(reader_.boolean(ref));
            case Type::integer:
                // Only when the signed read gives nothing (a value above INT64_MAX) is the
                // unsigned form used, which keeps the header's rule on which integers come back as
                // uint64_t.
                if (auto i = reader_.integer(ref)) return Value{*i};
                return wrap(reader_.unsignedInteger(ref));
            case Type::real:
                return wrap(reader_.real(ref));
            case Type::date:
                return wrap(reader_.date(ref));
            case Type::string:
                return wrap(text(ref));
            case Type::array:
                return array(ref, depth);
            case Type::dict:
                return dict(ref, depth);
            case Type::other:
                break;
        }
        return {};
    }

private:
    template <class T>
    static std::optional<Value> wrap(std::optional<T> v) {
        if (!v) return {};
        return Value{*v};
    }

    bool spend(uint64_t bytes) {
        // Written as a subtraction so the test cannot overflow; used_ never exceeds maxBytes, so
        // the difference never wraps.
        if (bytes > limits_.maxBytes - used_) return false;
        used_ += bytes;
        return true;
    }

    std::optional<std::string> text(ObjectRef ref) {
        auto s = reader_.string(ref);
        if (!s || !spend(s->size())) return {};
        return s;
    }

    std::optional<Value> array(ObjectRef ref, unsigned depth) {
        auto view = reader_.array(ref);
        // The slots are charged before reserve. A child shared by many containers is charged again
        // at each place it appears.
        if (!view || !spend(view->size() * sizeof(Value))) return {};
        Value::Array out;
        out.reserve(view->size());
        for (uint64_t i = 0; i < view->size(); ++i) {
            auto element = build(view->at(i), depth + 1);
            if (!element) return {};
            out.push_back(std::move(*element));
        }
        return Value{std::move(out)};
    }

    std::optional<Value> dict(ObjectRef ref, unsigned depth) {
        auto view = reader_.dict(ref);
        if (!view || !spend(view->size() * sizeof(DictEntry))) return {};
        Value::Dict out;
        out.reserve(view->size());
        for (uint64_t i = 0; i < view->size(); ++i) {
            // A key that is not a string fails the whole dictionary. A key is charged only its
            // bytes.
            auto key = text(view->key(i));
            if (!key) return {};
            auto value = build(view->value(i), depth + 1);
            if (!value) return {};
            out.push_back({std::move(*key), std::move(*value)});
        }
        return Value{std::move(out)};
    }

    const Reader& reader_;
    ValueLimits limits_;
    uint64_t used_ = 0;
};

}  // namespace

// A fresh builder per call, so the budget restarts at zero. No claims are made, so a cycle ends
// only at the depth limit.
std::optional<Value> Reader::value(ObjectRef ref, ValueLimits limits) const {
    return ValueBuilder(*this, limits).build(ref, 0);
}

ObjectRef write(Writer& writer, const Value& value) {
    struct Visitor {
        Writer& w;
        ObjectRef operator()(const std::string& s) { return w.string(s); }
        ObjectRef operator()(int64_t i) { return w.integer(i); }
        ObjectRef operator()(uint64_t u) { return w.unsignedInteger(u); }
        ObjectRef operator()(double d) { return w.real(d); }
        ObjectRef operator()(Date d) { return w.date(d); }
        ObjectRef operator()(bool b) { return w.boolean(b); }
        ObjectRef operator()(const Value::Array& a) {
            std::vector<ObjectRef> refs;
            refs.reserve(a.size());
            // Children come first because the writer's containers refuse references to objects not
            // made yet.
            for (const Value& e : a) refs.push_back(write(w, e));
            return w.array(refs);
        }
        ObjectRef operator()(const Value::Dict& d) {
            std::vector<ObjectRef> keys, values;
            keys.reserve(d.size());
            values.reserve(d.size());
            for (const DictEntry& e : d) {
                keys.push_back(w.string(e.key));
                values.push_back(write(w, e.value));
            }
            return w.dict(keys, values);
        }
    };
    return std::visit(Visitor{writer}, value.v);
}

}  // namespace spanwell::bplist
