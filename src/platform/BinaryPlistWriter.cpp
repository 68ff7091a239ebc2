// The binary property list writers: the object encoding they share
// (ObjectWriter), the document's writer and its offset table and trailer
// (Writer), the piece writer and how a piece lands in a document
// (PieceWriter, Writer::append), and encodeDocument.
#include "platform/BinaryPlistWriter.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <limits>
#include <new>
#include <stdexcept>
#include <unordered_map>
#include <utility>

#include <sys/mman.h>

#include "platform/BinaryPlistReader.h"
#include "platform/BinaryPlistText.h"
#include "platform/HugePageMemory.h"
#include "platform/FileDescriptor.h"

namespace spanwell::bplist {

namespace {

// Objects whose whole encoding fits this many bytes are shared when equal:
// every number, date and boolean, ASCII strings up to 48 characters (names and
// keys; most paths are longer and are not hashed) and non-ASCII ones up to 24
// UTF-16 units. A slot is one cache line; at most 2^14 of them (1 MB), and a
// small document gets about two per object.
constexpr size_t cacheKeyMax = 51;
constexpr uint64_t cacheSlotsMax = uint64_t{1} << 14;

unsigned bytesFor(uint64_t value) {
    if (value <= 0xFF) return 1;
    if (value <= 0xFFFF) return 2;
    if (value <= 0xFFFFFFFF) return 4;
    return 8;
}

size_t encodeBigEndian(uint8_t* out, uint64_t value, unsigned size) {
    for (unsigned i = 0; i < size; ++i) out[i] = static_cast<uint8_t>(value >> (8 * (size - 1 - i)));
    return size;
}

// An integer object for a non-negative value below 2^63: the smallest of 1, 2,
// 4 or 8 bytes (the 8-byte form is signed, so it holds up to INT64_MAX).
size_t encodeInt(uint8_t* out, uint64_t value) {
    unsigned size = bytesFor(value);
    out[0] = format::intMarker | static_cast<uint8_t>(std::countr_zero(size));
    return 1 + encodeBigEndian(out + 1, value, size);
}

// A marker with its count: in the low nibble below 15, else in an integer object.
size_t encodeHead(uint8_t* out, uint8_t marker, uint64_t count) {
    if (count < format::longCount) {
        out[0] = marker | static_cast<uint8_t>(count);
        return 1;
    }
    out[0] = marker | format::longCount;
    return 1 + encodeInt(out + 1, count);
}

// Slots for a cache that serves about `objects` objects.
size_t cacheSlotsFor(uint64_t objects) { return std::bit_ceil(std::clamp<uint64_t>(objects, 8, cacheSlotsMax / 2) * 2); }

uint64_t load64(const uint8_t* p) {
    uint64_t word;
    std::memcpy(&word, p, sizeof word);
    return word;
}

uint64_t mix(uint64_t h) {
    h ^= h >> 32;
    h *= 0xD6E8FEB86659FD93ull;
    h ^= h >> 32;
    return h;
}

// A hash of an encoded small value (at most cacheKeyMax bytes), word by word.
uint64_t hashSmall(const uint8_t* p, size_t size) {
    uint64_t h = 0x9E3779B97F4A7C15ull * (size + 1);
    size_t n = size;
    for (; n >= 8; n -= 8, p += 8) h = (h ^ load64(p)) * 0xBF58476D1CE4E5B9ull;
    if (n > 0) {
        uint64_t tail = 0;
        std::memcpy(&tail, p, n);
        h = (h ^ tail) * 0x94D049BB133111EBull;
    }
    return mix(h);
}

size_t encodeDouble(uint8_t* out, uint8_t marker, double value) {
    out[0] = marker;
    return 1 + encodeBigEndian(out + 1, std::bit_cast<uint64_t>(value), 8);
}

}  // namespace

bool FileSink::write(std::span<const uint8_t> chunk) {
    return writeAll(fd_, std::string_view(reinterpret_cast<const char*>(chunk.data()), chunk.size()));
}

bool MemorySink::write(std::span<const uint8_t> chunk) {
    bytes.insert(bytes.end(), chunk.begin(), chunk.end());
    return true;
}

struct alignas(64) ObjectWriter::CacheSlot {
    ObjectRef ref;
    uint32_t check;
    uint8_t size;  // 0: empty
    uint8_t bytes[cacheKeyMax];
};

struct ObjectWriter::SparseSlots {
    std::unordered_map<uint64_t, CacheSlot> byNumber;  // an absent slot is an empty one
};

inline ObjectWriter::CacheSlot& ObjectWriter::slot(uint64_t index) {
    return slots_ ? slots_[index] : sparse_->byNumber[index];
}

// Below this many bytes, memory comes from the heap.
constexpr size_t mappedMemoryMin = 256 * 1024;

// The cache's slots are laid over this memory: a block from the heap is
// aligned as they are (a mapping lies on a page boundary).
constexpr std::align_val_t memoryAlignment{64};

ObjectWriter::Memory::Memory(size_t bytes) : size_(bytes) {
    static_assert(alignof(CacheSlot) <= static_cast<size_t>(memoryAlignment));
    if (bytes < mappedMemoryMin) {
        data_ = static_cast<uint8_t*>(::operator new(bytes, memoryAlignment));
        std::memset(data_, 0, bytes);
        return;
    }
    data_ = static_cast<uint8_t*>(mapOnHugePageBoundary(bytes));
    mapped_ = true;
}

ObjectWriter::Memory::Memory(Memory&& other) noexcept
    : data_(std::exchange(other.data_, nullptr)),
      size_(std::exchange(other.size_, 0)),
      mapped_(std::exchange(other.mapped_, false)) {}

ObjectWriter::Memory& ObjectWriter::Memory::operator=(Memory&& other) noexcept {
    if (this != &other) {
        Memory old(std::move(*this));
        data_ = std::exchange(other.data_, nullptr);
        size_ = std::exchange(other.size_, 0);
        mapped_ = std::exchange(other.mapped_, false);
    }
    return *this;
}

ObjectWriter::Memory::~Memory() {
    if (mapped_)
        munmap(data_, size_);
    else if (data_)
        ::operator delete(data_, memoryAlignment);
}

void ObjectWriter::Memory::grow() {
    if (!mapped_) throw std::logic_error("bplist writer: only mapped memory grows");
    // The pages move, they are not copied.
    void* moved = mremap(data_, size_, 2 * size_, MREMAP_MAYMOVE);
    if (moved == MAP_FAILED) throw std::bad_alloc();
    data_ = static_cast<uint8_t*>(moved);
    size_ *= 2;
}

ObjectWriter::~ObjectWriter() = default;

Writer::Writer() { counting_ = true; }

Writer::Writer(Sink& sink, uint64_t maxObjects) : sink_(&sink) {
    refSize_ = bytesFor(maxObjects == 0 ? 0 : maxObjects - 1);
    maxObjects_ = maxObjects;
    buffer_ = Memory(bufferSize);
    const size_t slots = cacheSlotsFor(maxObjects);
    sparse_ = std::make_unique<SparseSlots>();
    cacheMask_ = slots - 1;
    capacity_ = buffer_.size();
    // About a byte per object; only what is written is touched.
    sizes_.reserve(std::min<uint64_t>(maxObjects, uint64_t{1} << 26));
    put(format::magic, format::headerSize);
}

Writer::~Writer() = default;

PieceWriter::PieceWriter(const Start& start) {
    static_assert(pieceBufferSize >= mappedMemoryMin, "a piece's buffer grows, so it is mapped");
    static_assert(cacheSlotsMax * sizeof(CacheSlot) <= pieceBufferSize / 2, "the largest cache leaves room for bytes");
    refRuns_ = &runs_;
    buffer_ = Memory(pieceBufferSize);
    restart(start);
}

void PieceWriter::restart(const Start& start) {
    if (!std::has_single_bit(start.refSize) || start.refSize > 8)
        throw std::invalid_argument("bplist writer: reference size");
    firstRef_ = start.firstRef;
    refSize_ = start.refSize;
    maxObjects_ = start.maxObjects;
    count_ = start.firstRef;
    finished_ = false;
    written_ = used_ = objectStart_ = lastOffset_ = 0;
    runs_.clear();
    runs_.reserve(start.expectedContainers);
    sizes_.clear();
    // The bytes depend on the number of slots: a piece's cache starts empty,
    // at the end of the buffer as large as the earlier pieces made it.
    const size_t slots = cacheSlotsFor(start.expectedObjects);
    capacity_ = buffer_.size() - slots * sizeof(CacheSlot);
    slots_ = reinterpret_cast<CacheSlot*>(buffer_.data() + capacity_);
    for (size_t i = 0; i < slots; ++i) slots_[i].size = 0;
    cacheMask_ = slots - 1;
}

PieceWriter::~PieceWriter() = default;

[[noreturn, gnu::cold, gnu::noinline]] static void refuseNewObject(bool finished) {
    if (finished) throw std::logic_error("bplist writer: object made after finish");
    throw std::length_error("bplist writer: more objects than counted");
}

inline ObjectRef ObjectWriter::newRef() {
    if (finished_ || count_ >= maxObjects_) [[unlikely]]
        refuseNewObject(finished_);
    return count_++;
}

ObjectRef Writer::countMore(uint64_t objects) {
    if (!isCounting() || objects == 0) throw std::logic_error("bplist writer: only a counting writer counts ahead");
    if (finished_) throw std::logic_error("bplist writer: object made after finish");
    count_ += objects;
    return count_ - 1;
}

void ObjectWriter::checkRefs(std::span<const ObjectRef> refs) const {
    for (ObjectRef r : refs)
        if (r >= count_) throw std::out_of_range("bplist writer: reference to an object not made yet");
}

void ObjectWriter::beginObject() { objectStart_ = written_ + used_; }

void ObjectWriter::endObject() {
    uint64_t size = written_ + used_ - objectStart_;
    while (size >= 0x80) {
        sizes_.push_back(static_cast<uint8_t>(size | 0x80));
        size >>= 7;
    }
    sizes_.push_back(static_cast<uint8_t>(size));
    lastOffset_ = objectStart_;
}

ObjectRef ObjectWriter::small(const uint8_t* encoded, size_t size) {
    if (isCounting()) return newRef();
    uint64_t hash = hashSmall(encoded, size);
    CacheSlot& slot = this->slot(hash & cacheMask_);
    auto check = static_cast<uint32_t>(hash >> 32);
    if (slot.size == size && slot.check == check && count_ - slot.ref <= shareWindow &&
        std::memcmp(slot.bytes, encoded, size) == 0)
        return slot.ref;
    ObjectRef ref = newRef();
    beginObject();
    put(encoded, size);
    endObject();
    slot.ref = ref;
    slot.check = check;
    slot.size = static_cast<uint8_t>(size);
    std::memcpy(slot.bytes, encoded, size);
    return ref;
}

ObjectRef ObjectWriter::string(std::string_view raw) {
    if (isCounting()) return newRef();
    bool ascii = isAscii({reinterpret_cast<const uint8_t*>(raw.data()), raw.size()});
    std::string_view body = raw;
    uint8_t head[16];
    size_t headSize;
    if (ascii) {
        headSize = encodeHead(head, format::asciiMarker, raw.size());
    } else {
        text_.clear();
        headSize = encodeHead(head, format::utf16Marker, appendUtf16BE(raw, text_));
        body = text_;
    }
    if (headSize + body.size() <= cacheKeyMax) {
        uint8_t encoded[cacheKeyMax];
        std::memcpy(encoded, head, headSize);
        std::memcpy(encoded + headSize, body.data(), body.size());
        return small(encoded, headSize + body.size());
    }
    ObjectRef ref = newRef();
    beginObject();
    put(head, headSize);
    put(body.data(), body.size());
    endObject();
    return ref;
}

ObjectRef ObjectWriter::integer(int64_t value) {
    uint8_t encoded[9];
    if (value >= 0) return small(encoded, encodeInt(encoded, static_cast<uint64_t>(value)));
    encoded[0] = format::intMarker | 3;
    return small(encoded, 1 + encodeBigEndian(encoded + 1, static_cast<uint64_t>(value), 8));
}

ObjectRef ObjectWriter::unsignedInteger(uint64_t value) {
    if (value <= INT64_MAX) return integer(static_cast<int64_t>(value));
    // Above INT64_MAX: a 16-byte big-endian integer whose high half is zero.
    uint8_t encoded[17] = {format::intMarker | 4};
    encodeBigEndian(encoded + 9, value, 8);
    return small(encoded, sizeof encoded);
}

ObjectRef ObjectWriter::real(double value) {
    uint8_t encoded[9];
    return small(encoded, encodeDouble(encoded, format::realMarker | 3, value));
}

ObjectRef ObjectWriter::date(Date value) {
    uint8_t encoded[9];
    return small(encoded, encodeDouble(encoded, format::dateMarker, value.seconds));
}

ObjectRef ObjectWriter::boolean(bool value) {
    uint8_t encoded = value ? format::trueMarker : format::falseMarker;
    return small(&encoded, 1);
}

ObjectRef ObjectWriter::array(std::span<const ObjectRef> elements) {
    return container(format::arrayMarker, elements, {});
}

ObjectRef ObjectWriter::dict(std::span<const ObjectRef> keys, std::span<const ObjectRef> values) {
    if (keys.size() != values.size()) throw std::invalid_argument("bplist writer: keys and values differ in number");
    return container(format::dictMarker, keys, values);
}

ObjectRef ObjectWriter::container(uint8_t marker, std::span<const ObjectRef> first, std::span<const ObjectRef> second) {
    checkRefs(first);
    checkRefs(second);
    ObjectRef ref = newRef();
    if (isCounting()) return ref;
    beginObject();
    putCount(marker, first.size());
    if (refRuns_ && first.size() + second.size() > 0) refRuns_->emplace_back(written_ + used_, first.size() + second.size());
    putRefs(first);
    putRefs(second);
    endObject();
    return ref;
}

bool Writer::finish(ObjectRef top) {
    if (finished_) throw std::logic_error("bplist writer: finished twice");
    checkRefs({&top, 1});
    finished_ = true;
    if (isCounting()) return true;
    unsigned offsetSize = bytesFor(lastOffset_);
    uint64_t tableOffset = written_ + used_;
    switch (offsetSize) {
        case 1: putOffsets<1>(); break;
        case 2: putOffsets<2>(); break;
        case 4: putOffsets<4>(); break;
        default: putOffsets<8>(); break;
    }
    uint8_t trailer[format::trailerSize] = {};
    trailer[6] = static_cast<uint8_t>(offsetSize);
    trailer[7] = static_cast<uint8_t>(refSize_);
    encodeBigEndian(trailer + 8, count_, 8);
    encodeBigEndian(trailer + 16, top, 8);
    encodeBigEndian(trailer + 24, tableOffset, 8);
    put(trailer, sizeof trailer);
    flush();
    return !failed_;
}

// The references of one size as big-endian words, moved without a branch,
// so that a run of them is moved a vector at a time.
template <class Word>
static Word swapBytes(Word word) {
    if constexpr (sizeof(Word) == 1) return word;
    else if constexpr (sizeof(Word) == 2) return __builtin_bswap16(word);
    else if constexpr (sizeof(Word) == 4) return __builtin_bswap32(word);
    else return __builtin_bswap64(word);
}

template <class Word>
static void shiftWords(uint8_t* at, uint64_t n, ObjectRef from, uint64_t shift) {
    // No reference of this size reaches a first object past its range.
    if (from > std::numeric_limits<Word>::max()) return;
    const auto first = static_cast<Word>(from), by = static_cast<Word>(shift);
    for (uint64_t i = 0; i < n; ++i) {
        Word word;
        std::memcpy(&word, at + i * sizeof(Word), sizeof(Word));
        Word ref = swapBytes(word);
        ref = static_cast<Word>(ref + (ref >= first ? by : Word{0}));
        word = swapBytes(ref);
        std::memcpy(at + i * sizeof(Word), &word, sizeof(Word));
    }
}

template <unsigned size>
void Writer::putOffsets() {
    uint64_t offset = format::headerSize;
    // The objects' sizes in the order of the objects: this writer's own, with
    // each taken piece's where its objects fell among them.
    const auto put = [&](std::span<const uint8_t> sizes) {
        uint64_t objectSize = 0;
        unsigned shift = 0;
        for (uint8_t b : sizes) {
            objectSize |= static_cast<uint64_t>(b & 0x7F) << shift;
            shift += 7;
            if (b & 0x80) continue;
            if (buffer_.size() - used_ < size) flush();
            encodeBigEndian(buffer_.data() + used_, offset, size);
            used_ += size;
            offset += objectSize;
            objectSize = 0;
            shift = 0;
        }
    };
    const std::span<const uint8_t> own(sizes_);
    size_t from = 0;
    for (const auto& [at, sizes] : pieceSizes_) {
        put(own.subspan(from, at - from));
        put(sizes);
        from = at;
    }
    put(own.subspan(from));
}

template <unsigned size>
static void shiftRefs(uint8_t* at, uint64_t n, ObjectRef from, uint64_t shift) {
    if constexpr (size == 1) shiftWords<uint8_t>(at, n, from, shift);
    else if constexpr (size == 2) shiftWords<uint16_t>(at, n, from, shift);
    else if constexpr (size == 4) shiftWords<uint32_t>(at, n, from, shift);
    else shiftWords<uint64_t>(at, n, from, shift);
}

uint64_t Writer::takePiece(PieceWriter& piece, std::span<ObjectRef> pieceRefs, uint64_t offset) {
    if (finished_) throw std::logic_error("bplist writer: object made after finish");
    if (isCounting()) throw std::logic_error("bplist writer: a counting writer takes no pieces");
    if (piece.finished_) throw std::logic_error("bplist writer: a piece used up");
    if (piece.refSize_ != refSize_ || piece.firstRef_ > count_)
        throw std::logic_error("bplist writer: a piece numbered past this writer's objects");
    uint64_t made = piece.count_ - piece.firstRef_;
    if (made > maxObjects_ - count_) throw std::length_error("bplist writer: more objects than counted");
    for (ObjectRef r : pieceRefs)
        if (r >= piece.count_) throw std::out_of_range("bplist writer: reference to an object not made yet");
    piece.finished_ = true;

    uint64_t shift = count_ - piece.firstRef_;
    if (shift != 0)
        for (ObjectRef& r : pieceRefs)
            if (r >= piece.firstRef_) r += shift;
    if (made > 0) lastOffset_ = offset + piece.lastOffset_;
    // Kept as they are rather than copied: the thread placing the pieces
    // need not touch memory in proportion to them.
    pieceSizes_.push_back({sizes_.size(), std::move(piece.sizes_)});
    piece.sizes_ = {};
    count_ += made;
    return shift;
}

void PieceWriter::moveRefs(uint64_t shift) {
    if (shift == 0) return;
    for (auto [at, n] : runs_) {
        if (at + n * refSize_ > used_) throw std::logic_error("bplist writer: piece references out of place");
        switch (refSize_) {
            case 1: shiftRefs<1>(buffer_.data() + at, n, firstRef_, shift); break;
            case 2: shiftRefs<2>(buffer_.data() + at, n, firstRef_, shift); break;
            case 4: shiftRefs<4>(buffer_.data() + at, n, firstRef_, shift); break;
            default: shiftRefs<8>(buffer_.data() + at, n, firstRef_, shift); break;
        }
    }
}

void Writer::append(PieceWriter& piece, std::span<ObjectRef> pieceRefs) {
    piece.moveRefs(takePiece(piece, pieceRefs, written_ + used_));
    std::span<const uint8_t> bytes(piece.buffer_.data(), piece.used_);
    if (bytes.size() <= buffer_.size() - used_) {
        put(bytes.data(), bytes.size());
    } else {
        flush();
        store(bytes);
    }
}

Writer::Place Writer::place(PieceWriter& piece, std::span<ObjectRef> pieceRefs) {
    if (!writesAtOffsets()) throw std::logic_error("bplist writer: a piece placed for a sink that writes in order");
    // What this writer holds goes with the piece, so that this thread does
    // not wait for the sink while the pieces are written.
    Place place{written_, takePiece(piece, pieceRefs, written_ + used_), {buffer_.data(), buffer_.data() + used_}};
    written_ += used_ + piece.used_;
    used_ = 0;
    return place;
}

bool Writer::writePlaced(PieceWriter& piece, const Place& place) const {
    piece.moveRefs(place.shift);
    return sink_->writeAt(place.offset, place.lead) &&
           sink_->writeAt(place.offset + place.lead.size(), {piece.buffer_.data(), piece.used_});
}

void ObjectWriter::putCount(uint8_t marker, uint64_t count) {
    uint8_t head[16];
    put(head, encodeHead(head, marker, count));
}

template <unsigned size>
static void storeRefs(uint8_t* out, const ObjectRef* refs, size_t n) {
    for (size_t i = 0; i < n; ++i, out += size) encodeBigEndian(out, refs[i], size);
}

void ObjectWriter::putRefs(std::span<const ObjectRef> refs) {
    while (!refs.empty()) {
        if (capacity_ - used_ < refSize_) makeRoom();
        size_t n = std::min(refs.size(), (capacity_ - used_) / refSize_);
        uint8_t* out = buffer_.data() + used_;
        switch (refSize_) {
            case 1: storeRefs<1>(out, refs.data(), n); break;
            case 2: storeRefs<2>(out, refs.data(), n); break;
            case 4: storeRefs<4>(out, refs.data(), n); break;
            default: storeRefs<8>(out, refs.data(), n); break;
        }
        used_ += n * refSize_;
        refs = refs.subspan(n);
    }
}

void ObjectWriter::put(const void* data, size_t size) {
    auto* bytes = static_cast<const uint8_t*>(data);
    while (size > 0) {
        if (used_ == capacity_) makeRoom();
        size_t n = std::min(size, capacity_ - used_);
        std::memcpy(buffer_.data() + used_, bytes, n);
        used_ += n;
        bytes += n;
        size -= n;
    }
}

void Writer::makeRoom() { flush(); }

void PieceWriter::makeRoom() {
    // The buffer doubles, and its cache moves to the new end.
    const size_t cacheBytes = buffer_.size() - capacity_;
    buffer_.grow();
    const size_t capacity = buffer_.size() - cacheBytes;
    std::memcpy(buffer_.data() + capacity, buffer_.data() + capacity_, cacheBytes);
    capacity_ = capacity;
    slots_ = reinterpret_cast<CacheSlot*>(buffer_.data() + capacity_);
}

void Writer::flush() {
    if (used_ == 0) return;
    store({buffer_.data(), used_});
    used_ = 0;
}

void Writer::store(std::span<const uint8_t> bytes) {
    if (!failed_ && !(sink_->writesAtOffsets() ? sink_->writeAt(written_, bytes) : sink_->write(bytes))) failed_ = true;
    written_ += bytes.size();
}

bool encodeDocument(Sink& sink, const std::function<ObjectRef(Writer&)>& encode) {
    Writer counter;
    counter.finish(encode(counter));
    Writer writer(sink, counter.objectCount());
    return writer.finish(encode(writer));
}

}  // namespace spanwell::bplist
