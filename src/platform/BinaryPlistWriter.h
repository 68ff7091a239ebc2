#pragma once

// Binary property lists written: the sinks that take the bytes, the object
// encoding shared by every writer (ObjectWriter), the document's writer
// (Writer, counting or writing to a sink), the piece writer that encodes a run
// of objects apart, on another thread (PieceWriter), and encodeDocument, which
// runs an encoding on a counting writer and then on a writing one.

#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/BinaryPlist.h"
#include "base/Date.h"

namespace spanwell::bplist {

// Where a writer's bytes go, in order and in chunks. A false return means the
// chunk was not stored; the writer then stops writing and finish() fails.
class Sink {
public:
    virtual ~Sink() = default;
    virtual bool write(std::span<const uint8_t> chunk) = 0;
    // Whether the sink also stores chunks at their offsets (writeAt). A
    // writer then hands it every chunk that way, and the pieces of a
    // document may be written from other threads, at once and in any order
    // (Writer::place).
    virtual bool writesAtOffsets() const { return false; }
    // Stores `chunk` at `offset` of the document; safe on several threads at
    // once. Only for a sink that writesAtOffsets().
    virtual bool writeAt(uint64_t /*offset*/, std::span<const uint8_t> /*chunk*/) { return false; }
};

// Writes to an open file descriptor, which stays open. The writer buffers, so
// each call is one large write.
class FileSink final : public Sink {
public:
    explicit FileSink(int fd) : fd_(fd) {}
    bool write(std::span<const uint8_t> chunk) override;

private:
    int fd_;
};

class MemorySink final : public Sink {
public:
    std::vector<uint8_t> bytes;
    bool write(std::span<const uint8_t> chunk) override;
};

// The object encoding that a document's writer and a piece writer share: each
// object is written when it is made and a container takes the references of
// objects made before it (post-order). No value tree is held.
//
// Equal integers, reals, dates, booleans and short strings (ASCII up to 48
// bytes) are shared, through a fixed-size cache: memory stays bounded and
// long strings (most paths) are never hashed. The cache may forget a value,
// so callers that repeat dictionary keys should make each key once and pass
// its reference again. A value is shared only with a copy among the last
// `shareWindow` objects, so a reader that walks a large document in the
// order it was written finds the shared objects close behind it and need
// not keep what lies further back in memory.
//
// Misuse throws std::logic_error: a reference to an object not made yet, more
// objects than the count given, keys and values of different lengths, an
// object made after the writer finished.
class ObjectWriter {
public:
    static constexpr uint64_t shareWindow = uint64_t{1} << 17;

    ObjectWriter(const ObjectWriter&) = delete;
    ObjectWriter& operator=(const ObjectWriter&) = delete;
    virtual ~ObjectWriter();

    // Raw bytes: ASCII text is stored as is, anything else as UTF-16 with each
    // byte that is not valid UTF-8 escaped so that it reads back unchanged.
    ObjectRef string(std::string_view rawBytes);
    ObjectRef integer(int64_t value);
    ObjectRef unsignedInteger(uint64_t value);
    ObjectRef real(double value);
    ObjectRef date(Date value);
    ObjectRef boolean(bool value);
    ObjectRef array(std::span<const ObjectRef> elements);
    ObjectRef dict(std::span<const ObjectRef> keys, std::span<const ObjectRef> values);

    bool isCounting() const { return counting_; }
    uint64_t objectCount() const { return count_; }
    // The most objects this writer may make (UINT64_MAX for a counting one).
    uint64_t maxObjects() const { return maxObjects_; }
    // Bytes of each object reference (1, 2, 4 or 8).
    unsigned refSize() const { return refSize_; }

protected:
    struct CacheSlot;
    struct SparseSlots;

    // Zero-filled memory. A large block is mapped, so that its pages are
    // touched only when first written (a block of whole huge pages lies on
    // their boundaries, to be given huge pages), and grows in place.
    class Memory {
    public:
        Memory() = default;
        explicit Memory(size_t bytes);
        Memory(Memory&& other) noexcept;
        Memory& operator=(Memory&& other) noexcept;
        ~Memory();
        uint8_t* data() const { return data_; }
        size_t size() const { return size_; }
        // Twice the size, the bytes kept (mapped memory only).
        void grow();

    private:
        uint8_t* data_ = nullptr;
        size_t size_ = 0;
        bool mapped_ = false;
    };

    ObjectWriter() = default;

    ObjectRef newRef();
    void checkRefs(std::span<const ObjectRef> refs) const;
    ObjectRef small(const uint8_t* encoded, size_t size);
    // An array (second empty) or a dictionary (keys, then values).
    ObjectRef container(uint8_t marker, std::span<const ObjectRef> first, std::span<const ObjectRef> second);
    void beginObject();
    void endObject();
    void putCount(uint8_t marker, uint64_t count);
    void putRefs(std::span<const ObjectRef> refs);
    void put(const void* data, size_t size);
    // Room for more bytes in a full buffer: a document's writer hands its
    // buffer to the sink, a piece writer's buffer grows.
    virtual void makeRoom() = 0;
    CacheSlot& slot(uint64_t index);

    // Makes no bytes: only counts the objects.
    bool counting_ = false;
    // Where the runs of each container's references are noted, as their
    // start and number (a piece writer's, which renumbers them); null when
    // they need not be.
    std::vector<std::pair<uint64_t, uint64_t>>* refRuns_ = nullptr;
    bool finished_ = false;
    unsigned refSize_ = 8;
    uint64_t maxObjects_ = UINT64_MAX;
    uint64_t count_ = 0;
    uint64_t written_ = 0;      // bytes handed to the sink
    uint64_t objectStart_ = 0;  // offset of the object being written
    uint64_t lastOffset_ = 0;   // offset of the last object finished
    Memory buffer_;
    // Where the bytes of the buffer end: a piece writer's cache of shared
    // values lies after them.
    size_t capacity_ = 0;
    size_t used_ = 0;
    // Object sizes in order, as LEB128: about one byte per object, from which
    // the offset table is rebuilt.
    std::vector<uint8_t> sizes_;
    // The shared values' slots. A piece writer's lie at the end of its
    // buffer (one huge page, of which most pieces fill little more than
    // half). A document writer's are kept by number (sparse_): most of a
    // large document's objects come from pieces, and the few slots the
    // document's writer uses would each take a page of memory of its own.
    CacheSlot* slots_ = nullptr;
    std::unique_ptr<SparseSlots> sparse_;
    uint64_t cacheMask_ = 0;
    std::string text_;  // scratch for UTF-16
};

class PieceWriter;

// A document's writer. The reference size must be known before the first
// container is written, so a document is encoded twice: once by a counting
// writer, whose objectCount() then sizes the real one (see encodeDocument).
//
// A document may also be written in pieces on several threads: a piece writer
// (see PieceWriter) writes a run of objects in memory, and the document's
// writer takes the finished piece with append(), renumbering the piece's
// references to its own objects. Equal values are then shared within each
// piece only.
class Writer final : public ObjectWriter {
public:
    // A counting writer: writes nothing, and objectCount() is an upper bound of
    // the objects the same calls make when writing.
    Writer();
    // A writing writer whose references are sized for `maxObjects` objects.
    Writer(Sink& sink, uint64_t maxObjects);
    ~Writer() override;

    // Writes the offset table and the trailer naming `top`, and flushes. False
    // when the sink failed at any point (a counting writer always succeeds).
    // Finishing twice is misuse.
    bool finish(ObjectRef top);

    // Writes the objects of a piece writer after the objects made so far, its
    // references to its own objects moved to where they land, and moves
    // `pieceRefs` (references the piece returned) the same way. The piece must
    // have started at or below this writer's objectCount() at that time, with
    // this writer's reference size; it is used up. A counting writer takes no
    // pieces.
    void append(PieceWriter& piece, std::span<ObjectRef> pieceRefs);

    // Where a placed piece goes: the bytes this writer held when it was
    // placed (`lead`) are stored at `offset`, and the piece's own bytes after
    // them, its references moved by `shift`.
    struct Place {
        uint64_t offset = 0;
        uint64_t shift = 0;
        std::vector<uint8_t> lead;
    };
    // As append(), for a sink that writes at offsets, but the piece's bytes
    // are only given their place, after what this writer made so far; what
    // it makes next goes after them. writePlaced() then writes them, with
    // the bytes this writer had not written yet, on this thread or another
    // one, while this writer goes on.
    Place place(PieceWriter& piece, std::span<ObjectRef> pieceRefs);
    // Moves the references of a placed piece and stores its bytes at their
    // place; once for each placed piece, before finish(). Safe on any thread
    // while the piece is touched by no other. False when the sink failed:
    // the writer must then be told with placedFailed().
    bool writePlaced(PieceWriter& piece, const Place& place) const;
    // A placed piece was not stored: finish() fails.
    void placedFailed() { failed_ = true; }
    bool writesAtOffsets() const { return sink_ && sink_->writesAtOffsets(); }

    // A counting writer counts `objects` more, as a bound of objects made by
    // calls it is not shown, and returns the last one's reference.
    ObjectRef countMore(uint64_t objects);

private:
    void makeRoom() override;
    void flush();
    // Hands `bytes` to the sink after what was written so far.
    void store(std::span<const uint8_t> bytes);
    // What append() and place() share: the piece checked and used up, its
    // objects counted after this writer's own, `pieceRefs` moved; the piece
    // begins at `offset`. Returns how far its references move.
    uint64_t takePiece(PieceWriter& piece, std::span<ObjectRef> pieceRefs, uint64_t offset);
    // The offset table, each offset in `size` bytes.
    template <unsigned size>
    void putOffsets();

    static constexpr size_t bufferSize = 64 * 1024;

    Sink* sink_ = nullptr;
    bool failed_ = false;
    // The object sizes of each piece taken (as sizes_), after the first
    // `first` bytes of this writer's own sizes_.
    struct TakenSizes {
        size_t first;
        std::vector<uint8_t> sizes;
    };
    std::vector<TakenSizes> pieceSizes_;
};

// Writes a run of objects into memory for a document's writer to take with
// Writer::append(), numbered as if they followed the objects that writer had
// made when the piece started. Its memory serves again after restart().
class PieceWriter final : public ObjectWriter {
public:
    // Where a piece writer numbers from. References below `firstRef` name
    // objects the document's writer made before; the piece's own objects are
    // numbered from it on. `refSize` and `maxObjects` are the document
    // writer's; `expectedObjects` only sizes the piece's cache of shared
    // values, and `expectedContainers` the note of where its references lie
    // (made at once rather than grown, each growth in memory new to it).
    struct Start {
        ObjectRef firstRef = 0;
        unsigned refSize = 8;
        uint64_t maxObjects = UINT64_MAX;
        uint64_t expectedObjects = 0;
        uint64_t expectedContainers = 0;
    };

    explicit PieceWriter(const Start& start);
    // Makes the piece writer, used up or not, a new one, keeping its memory.
    void restart(const Start& start);
    ~PieceWriter() override;

private:
    friend class Writer;

    void makeRoom() override;
    // Moves the references to the piece's own objects by `shift`.
    void moveRefs(uint64_t shift);

    // A piece's first buffer, one huge page; most pieces fit.
    static constexpr size_t pieceBufferSize = 2 * 1024 * 1024;

    ObjectRef firstRef_ = 0;
    // Where the piece's references lie in its buffer, for append() to move them.
    std::vector<std::pair<uint64_t, uint64_t>> runs_;
};

// Runs `encode` on a counting writer, then on a writer over `sink` sized by
// that count, and finishes with the reference `encode` returns. False when the
// sink failed.
bool encodeDocument(Sink& sink, const std::function<ObjectRef(Writer&)>& encode);

}  // namespace spanwell::bplist
