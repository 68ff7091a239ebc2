/*
 * Reads a binary property list in place from a byte span, without copying it. Reader::open checks
 * the magic, the trailer's sizes and the bounds of the offset table, and keeps them in an Image.
 * Each accessor then turns a reference into a Cursor through locate, checks the marker's kind and
 * size nibbles, and checks that enough bytes remain before the table before it reads big-endian
 * values. Arrays and dictionaries come back as views over their reference bytes. claimContainer
 * keeps one bit per byte of the header and object area, so that a second claim of the same object
 * is refused.
 */
#include "platform/BinaryPlistReader.h"

#include <algorithm>
#include <bit>
#include <cstring>

#include "platform/BinaryPlistText.h"

namespace spanwell::bplist {

namespace {

using detail::Image;
using detail::readBigEndian;

// An object's marker and the bytes after it, up to the end of the object area.
struct Cursor {
    uint8_t marker;
    const uint8_t* pos;
    const uint8_t* end;
    uint64_t left() const { return static_cast<uint64_t>(end - pos); }
};

std::optional<Cursor> locate(const Image& image, ObjectRef ref) {
    // open checked that objectCount entries of offsetSize bytes fit before the trailer, so for any
    // ref below objectCount the table read stays inside the bytes.
    if (ref >= image.objectCount) return {};
    const uint8_t* base = image.bytes.data();
    uint64_t offset = readBigEndian(base + image.tableOffset + ref * image.offsetSize, image.offsetSize);
    // The marker must lie in the object area, and the cursor ends where the table begins, so every
    // later size check keeps reads out of the table and the trailer.
    if (offset < format::headerSize || offset >= image.tableOffset) return {};
    return Cursor{base[offset], base + offset + 1, base + image.tableOffset};
}

std::optional<Cursor> locate(const Image& image, ObjectRef ref, uint8_t kind) {
    auto c = locate(image, ref);
    if (!c || (c->marker & 0xF0) != kind) return {};
    return c;
}

// The count in the marker's low nibble, or in the integer object after it;
// moves the cursor past it.
std::optional<uint64_t> readCount(Cursor& c) {
    uint64_t n = c.marker & 0x0F;
    if (n != format::longCount) return n;
    if (c.left() < 1) return {};
    uint8_t m = *c.pos;
    // Only 1, 2, 4 or 8-byte integers are accepted as a count; for example 0x11 followed by 0x01
    // 0x00 gives a count of 256.
    if ((m & 0xF0) != format::intMarker || (m & 0x0F) > 3) return {};
    unsigned size = 1u << (m & 0x0F);
    if (c.left() < 1 + size) return {};
    n = readBigEndian(c.pos + 1, size);
    c.pos += 1 + size;
    return n;
}

// 1, 2 and 4-byte integers are unsigned, 8 and 16-byte ones signed.
std::optional<__int128> readInteger(const Image& image, ObjectRef ref) {
    auto c = locate(image, ref, format::intMarker);
    // Size nibbles 0 to 4 mean 1, 2, 4, 8 and 16 bytes.
    if (!c || (c->marker & 0x0F) > 4) return {};
    unsigned size = 1u << (c->marker & 0x0F);
    if (c->left() < size) return {};
    if (size == 16) {
        auto high = static_cast<unsigned __int128>(readBigEndian(c->pos, 8));
        return static_cast<__int128>((high << 64) | readBigEndian(c->pos + 8, 8));
    }
    uint64_t v = readBigEndian(c->pos, size);
    // For example, eight 0xFF bytes read as -1, while four 0xFF bytes read as 4294967295.
    if (size == 8) return static_cast<int64_t>(v);
    return v;
}

std::optional<double> readDouble(const Image& image, ObjectRef ref, uint8_t marker) {
    auto c = locate(image, ref);
    if (!c || c->marker != marker || c->left() < 8) return {};
    return std::bit_cast<double>(readBigEndian(c->pos, 8));
}

// The references of an array (one per entry) or a dictionary (two per entry).
std::optional<std::pair<const uint8_t*, uint64_t>> readRefs(const Image& image, ObjectRef ref, uint8_t kind,
                                                            unsigned perEntry) {
    auto c = locate(image, ref, kind);
    if (!c) return {};
    auto count = readCount(*c);
    // The count is compared with the bytes left divided by the bytes per entry, which cannot
    // overflow as a multiplication could; with refSize 2, a dictionary and 10 bytes left, at most
    // 2 entries pass.
    if (!count || *count > c->left() / (image.refSize * perEntry)) return {};
    return std::pair{c->pos, *count};
}

std::optional<StringBytes> readStringBytes(const Image& image, ObjectRef ref) {
    auto c = locate(image, ref);
    if (!c) return {};
    uint8_t kind = c->marker & 0xF0;
    if (kind != format::asciiMarker && kind != format::utf16Marker) return {};
    auto count = readCount(*c);
    if (!count) return {};
    unsigned unit = kind == format::asciiMarker ? 1 : 2;
    // A UTF-16 count is in code units of 2 bytes each.
    if (*count > c->left() / unit) return {};
    std::span<const uint8_t> bytes{c->pos, static_cast<size_t>(*count * unit)};
    // Bytes marked ASCII are refused when any of them is not ASCII.
    if (unit == 1 && !isAscii(bytes)) return {};
    return StringBytes{unit == 1, bytes};
}

}  // namespace

// A linear scan in entry order: keys that are not strings are skipped, and of duplicate keys the
// first wins.
std::optional<ObjectRef> DictView::find(std::string_view key) const {
    for (uint64_t i = 0; i < count_; ++i) {
        auto s = readStringBytes(image_, this->key(i));
        if (s && textEquals(*s, key)) return value(i);
    }
    return {};
}

std::optional<Reader> Reader::open(std::span<const uint8_t> bytes) {
    // The file must hold at least the 8-byte header and the 32-byte trailer.
    if (bytes.size() < format::headerSize + format::trailerSize) return {};
    if (std::memcmp(bytes.data(), format::magic, format::headerSize) != 0) return {};
    uint64_t tableEnd = bytes.size() - format::trailerSize;
    const uint8_t* trailer = bytes.data() + tableEnd;
    detail::Image image{bytes, readBigEndian(trailer + 8, 8), readBigEndian(trailer + 24, 8), trailer[6], trailer[7]};
    // The top object's reference sits in trailer bytes 16 to 23.
    ObjectRef top = readBigEndian(trailer + 16, 8);
    if (image.offsetSize < 1 || image.offsetSize > 8 || image.refSize < 1 || image.refSize > 8) return {};
    if (image.objectCount == 0 || top >= image.objectCount) return {};
    if (image.tableOffset < format::headerSize || image.tableOffset > tableEnd) return {};
    // The check divides rather than multiplies, so a huge object count cannot wrap around and
    // pass.
    if (image.objectCount > (tableEnd - image.tableOffset) / image.offsetSize) return {};
    // The top object must resolve to a marker inside the object area.
    if (!locate(image, top)) return {};
    return Reader(image, top);
}

std::optional<Type> Reader::type(ObjectRef ref) const {
    auto c = locate(image_, ref);
    if (!c) return {};
    uint8_t low = c->marker & 0x0F;
    // The high nibble is the kind; for 0x5 and 0x6 the type is string even when the string itself
    // fails to read later. Other kinds and sizes give Type::other.
    switch (c->marker >> 4) {
        case 0x0:
            if (c->marker == format::falseMarker || c->marker == format::trueMarker) return Type::boolean;
            break;
        case 0x1:
            if (low <= 4) return Type::integer;
            break;
        case 0x2:
            if (low == 2 || low == 3) return Type::real;
            break;
        case 0x3:
            if (c->marker == format::dateMarker) return Type::date;
            break;
        case 0x5:
        case 0x6:
            return Type::string;
        case 0xA:
            return Type::array;
        case 0xD:
            return Type::dict;
    }
    return Type::other;
}

std::optional<int64_t> Reader::integer(ObjectRef ref) const {
    auto v = readInteger(image_, ref);
    // Only 16-byte integers can fall outside int64_t and be refused here.
    if (!v || *v < INT64_MIN || *v > INT64_MAX) return {};
    return static_cast<int64_t>(*v);
}

std::optional<uint64_t> Reader::unsignedInteger(ObjectRef ref) const {
    auto v = readInteger(image_, ref);
    // Negative values are refused, so an 8-byte -1 never comes back as UINT64_MAX.
    if (!v || *v < 0 || *v > UINT64_MAX) return {};
    return static_cast<uint64_t>(*v);
}

std::optional<double> Reader::real(ObjectRef ref) const {
    // An 8-byte double is tried first, then a 4-byte float, which is widened.
    if (auto d = readDouble(image_, ref, format::realMarker | 3)) return d;
    auto c = locate(image_, ref);
    if (!c || c->marker != (format::realMarker | 2) || c->left() < 4) return {};
    return std::bit_cast<float>(static_cast<uint32_t>(readBigEndian(c->pos, 4)));
}

std::optional<Date> Reader::date(ObjectRef ref) const {
    auto d = readDouble(image_, ref, format::dateMarker);
    if (!d) return {};
    return Date{*d};
}

std::optional<bool> Reader::boolean(ObjectRef ref) const {
    auto c = locate(image_, ref);
    if (!c || (c->marker != format::falseMarker && c->marker != format::trueMarker)) return {};
    return c->marker == format::trueMarker;
}

std::optional<std::string> Reader::string(ObjectRef ref) const {
    auto s = readStringBytes(image_, ref);
    if (!s) return {};
    std::string out;
    assignText(*s, out);
    return out;
}

std::optional<StringBytes> Reader::stringBytes(ObjectRef ref) const { return readStringBytes(image_, ref); }

std::optional<uint64_t> Reader::objectOffset(ObjectRef ref) const {
    auto c = locate(image_, ref);
    if (!c) return {};
    // pos is one past the marker, so the offset returned is that of the marker byte.
    return static_cast<uint64_t>(c->pos - 1 - image_.bytes.data());
}

uint64_t Reader::tableEntryOffset(ObjectRef ref) const {
    // The ref is clamped to objectCount, so any ref past the table gives the offset of the table's
    // end.
    return image_.tableOffset + std::min(ref, image_.objectCount) * image_.offsetSize;
}

std::optional<ArrayView> Reader::array(ObjectRef ref) const {
    auto refs = readRefs(image_, ref, format::arrayMarker, 1);
    if (!refs) return {};
    ArrayView view;
    view.refs_ = refs->first;
    view.count_ = refs->second;
    view.refSize_ = image_.refSize;
    return view;
}

std::optional<DictView> Reader::dict(ObjectRef ref) const {
    auto refs = readRefs(image_, ref, format::dictMarker, 2);
    if (!refs) return {};
    DictView view;
    view.image_ = image_;
    view.refs_ = refs->first;
    view.count_ = refs->second;
    return view;
}

bool Reader::claimContainer(ObjectRef ref) {
    auto c = locate(image_, ref);
    if (!c) return false;
    auto offset = static_cast<uint64_t>(c->pos - 1 - image_.bytes.data());
    // Allocated on the first claim: one bit for each byte before the table; a tableOffset of 100
    // takes 2 words.
    if (claimed_.empty()) claimed_.assign((image_.tableOffset + 63) / 64, 0);
    uint64_t& word = claimed_[offset / 64];
    uint64_t bit = uint64_t{1} << (offset % 64);
    // A claim of an already claimed object returns false and changes nothing.
    if (word & bit) return false;
    word |= bit;
    return true;
}

}  // namespace spanwell::bplist
