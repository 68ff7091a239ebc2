#pragma once

#include <cstdint>
#include <cstring>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/BinaryPlist.h"
#include "platform/BinaryPlistValue.h"
#include "base/Date.h"

namespace spanwell::bplist {

namespace detail {
// What the accessors need of an opened file. Views keep a copy, so they stay
// valid when the reader moves; the bytes themselves must outlive both.
struct Image {
    std::span<const uint8_t> bytes;
    uint64_t objectCount = 0;
    uint64_t tableOffset = 0;  // objects lie in [8, tableOffset)
    unsigned offsetSize = 0;
    unsigned refSize = 0;
};

// References and offsets are read once or more per object, so the common
// sizes are single loads.
inline uint64_t readBigEndian(const uint8_t* p, unsigned size) {
    switch (size) {
        case 1:
            return p[0];
        case 2: {
            uint16_t v;
            std::memcpy(&v, p, 2);
            return __builtin_bswap16(v);
        }
        case 4: {
            uint32_t v;
            std::memcpy(&v, p, 4);
            return __builtin_bswap32(v);
        }
        case 8: {
            uint64_t v;
            std::memcpy(&v, p, 8);
            return __builtin_bswap64(v);
        }
        default: {
            uint64_t v = 0;
            for (unsigned i = 0; i < size; ++i) v = (v << 8) | p[i];
            return v;
        }
    }
}

}  // namespace detail

// The elements of an array object, read in place.
class ArrayView {
public:
    uint64_t size() const { return count_; }
    // The i-th element's reference; noObject when i is out of range. A stored
    // reference that is out of range is returned as is and refused by the
    // reader's accessors.
    ObjectRef at(uint64_t i) const {
        return i < count_ ? detail::readBigEndian(refs_ + i * refSize_, refSize_) : noObject;
    }

private:
    friend class Reader;
    const uint8_t* refs_ = nullptr;
    uint64_t count_ = 0;
    unsigned refSize_ = 1;
};

// The entries of a dictionary object, read in place.
class DictView {
public:
    uint64_t size() const { return count_; }
    // noObject when i is out of range.
    ObjectRef key(uint64_t i) const {
        return i < count_ ? detail::readBigEndian(refs_ + i * image_.refSize, image_.refSize) : noObject;
    }
    ObjectRef value(uint64_t i) const {
        return i < count_ ? detail::readBigEndian(refs_ + (count_ + i) * image_.refSize, image_.refSize) : noObject;
    }
    // The value of the first entry whose key is the string `key`.
    std::optional<ObjectRef> find(std::string_view key) const;

private:
    friend class Reader;
    detail::Image image_;
    const uint8_t* refs_ = nullptr;
    uint64_t count_ = 0;
};

// Reads a binary property list held in memory. Every accessor checks the
// reference, the object's offset, its marker and its declared length against
// the bytes there, and gives nothing on a wrong type or damaged data.
class Reader {
public:
    // Nothing unless the header, the trailer, the offset table and the top
    // object's offset are sound.
    static std::optional<Reader> open(std::span<const uint8_t> bytes);

    ObjectRef top() const { return top_; }
    uint64_t objectCount() const { return image_.objectCount; }

    std::optional<Type> type(ObjectRef ref) const;
    std::optional<int64_t> integer(ObjectRef ref) const;             // nothing above INT64_MAX
    std::optional<uint64_t> unsignedInteger(ObjectRef ref) const;    // nothing below 0
    std::optional<double> real(ObjectRef ref) const;
    std::optional<Date> date(ObjectRef ref) const;
    std::optional<bool> boolean(ObjectRef ref) const;
    // Raw bytes: UTF-8, except that escaped bytes (see Writer::string) come back as they were.
    std::optional<std::string> string(ObjectRef ref) const;
    // The string's stored bytes; nothing for another type or damaged data.
    std::optional<StringBytes> stringBytes(ObjectRef ref) const;
    // The byte offset of the object, or of its entry in the offset table; for
    // callers that release the parts of a mapped file they are done with.
    std::optional<uint64_t> objectOffset(ObjectRef ref) const;
    uint64_t tableEntryOffset(ObjectRef ref) const;
    std::optional<ArrayView> array(ObjectRef ref) const;
    std::optional<DictView> dict(ObjectRef ref) const;

    // True the first time the object at this reference's offset is claimed,
    // false after that or for a bad reference. A decoder that claims each
    // container before it decodes it visits every container at most once,
    // whatever cycles or shared references the file holds. The record takes
    // one bit per file byte, made at the first claim.
    bool claimContainer(ObjectRef ref);

    // The object as a value tree; nothing when anything in it is damaged, not
    // a property-list value, or beyond the limits. Claims are not involved.
    std::optional<Value> value(ObjectRef ref, ValueLimits limits = {}) const;

private:
    explicit Reader(detail::Image image, ObjectRef top) : image_(image), top_(top) {}

    detail::Image image_;
    ObjectRef top_ = 0;
    std::vector<uint64_t> claimed_;
};

}  // namespace spanwell::bplist
