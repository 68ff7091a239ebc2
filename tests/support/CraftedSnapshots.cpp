/*
 * Crafts malformed binary-plist snapshots for decoder tests. snapshotWith encodes an empty scan,
 * reads it back and re-encodes it with one scan entry replaced by hand-built objects. The other
 * helpers then alter the raw bytes. They find objects through the trailer's offset table to
 * rewrite array references in place, or shift the table to leave a sparse hole.
 */
#include "support/CraftedSnapshots.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <array>
#include <optional>

#include "platform/BinaryPlistReader.h"
#include "platform/BinaryPlistValue.h"
#include "scan/SnapshotCoding.h"

namespace spanwell::testing {

namespace {

using bplist::ObjectRef;
using bplist::Writer;

// Reads `size` bytes as one big-endian number: bytes 01 02 with size 2 give 0x0102 = 258.
uint64_t bigEndian(const std::vector<uint8_t>& b, size_t at, unsigned size) {
    uint64_t v = 0;
    for (unsigned i = 0; i < size; ++i) v = (v << 8) | b[at + i];
    return v;
}

void putBigEndian(std::vector<uint8_t>& b, size_t at, unsigned size, uint64_t v) {
    for (unsigned i = 0; i < size; ++i) b[at + size - 1 - i] = static_cast<uint8_t>(v >> (8 * i));
}

struct Trailer {
    unsigned offsetSize, refSize;
    uint64_t tableOffset;
};

// The binary-plist trailer is the last 32 bytes. Byte 6 is the offset-table entry size, byte 7 the
// object-reference size, and bytes 24..31 the offset of the offset table.
Trailer trailerOf(const std::vector<uint8_t>& b) {
    size_t at = b.size() - 32;
    return {b[at + 6], b[at + 7], bigEndian(b, at + 24, 8)};
}

// A node dictionary with the four required keys, its id and name being `text`.
ObjectRef node(Writer& w, ObjectRef text, std::optional<ObjectRef> children) {
    std::vector<ObjectRef> keys{w.string("id"), w.string("name"), w.string("bytes"), w.string("fileCount")};
    std::vector<ObjectRef> values{text, text, w.integer(0), w.integer(0)};
    if (children) {
        keys.push_back(w.string("children"));
        values.push_back(*children);
    }
    return w.dict(keys, values);
}

}  // namespace

void patchArrayElement(std::vector<uint8_t>& b, ObjectRef array, size_t index, ObjectRef target) {
    Trailer t = trailerOf(b);
    // The array's offset-table entry gives its byte position. The high nibble 0xA marks an array
    // and the low nibble holds its count. Its references follow the marker byte: with refSize 1,
    // element 0 is at at+1.
    size_t at = bigEndian(b, t.tableOffset + array * t.offsetSize, t.offsetSize);
    ASSERT_EQ(b[at] & 0xF0, 0xA0);
    ASSERT_LT(index, size_t{b[at] & 0x0Fu});
    putBigEndian(b, at + 1 + index * t.refSize, t.refSize, target);
}

uint64_t offsetTableStart(const std::vector<uint8_t>& bytes) { return trailerOf(bytes).tableOffset; }

std::vector<uint8_t> snapshotWith(const std::string& key, const std::function<ObjectRef(Writer&)>& make) {
    ScanResult scan = ScanResult::empty();
    bplist::MemorySink plain;
    // The empty scan is encoded as a version-6 envelope, then decoded, so its "scan" dictionary
    // entries can be copied back one by one.
    EXPECT_TRUE(encodeSnapshotEnvelope(plain, SnapshotEnvelope{6, scan}));
    auto reader = bplist::Reader::open(plain.bytes);
    EXPECT_TRUE(reader);
    std::optional<bplist::Value> envelope = reader->value(reader->top());
    EXPECT_TRUE(envelope);
    const bplist::Value* scanValue = nullptr;
    for (const auto& e : *envelope->get<bplist::Value::Dict>())
        if (e.key == "scan") scanValue = &e.value;
    EXPECT_TRUE(scanValue);

    bplist::MemorySink out;
    EXPECT_TRUE(bplist::encodeDocument(out, [&](Writer& w) {
        std::vector<ObjectRef> keys, values;
        for (const auto& e : *scanValue->get<bplist::Value::Dict>()) {
            keys.push_back(w.string(e.key));
            // Only the entry whose key equals `key` is replaced. If no entry has that key, `make`
            // is never called.
            values.push_back(e.key == key ? make(w) : bplist::write(w, e.value));
        }
        ObjectRef body = w.dict(keys, values);
        return w.dict(std::array{w.string("version"), w.string("scan")}, std::array{w.integer(6), body});
    }));
    return out.bytes;
}

std::vector<uint8_t> selfReferencingNodeSnapshot(size_t textBytes) {
    ObjectRef children = 0, root = 0;
    std::vector<uint8_t> bytes = snapshotWith("tree", [&](Writer& w) {
        ObjectRef text = w.string(std::string(textBytes, 'x'));
        // The array has to exist before the node that holds it, so it first points at `text`. It
        // is patched afterwards to make the cycle root → children → root.
        children = w.array(std::array{text});  // pointed at the root below
        root = node(w, text, children);
        return root;
    });
    patchArrayElement(bytes, children, 0, root);
    return bytes;
}

std::vector<uint8_t> sharedTextNodesSnapshot(size_t textBytes, size_t nodes) {
    return snapshotWith("tree", [&](Writer& w) {
        std::string path(textBytes, 'x');
        path[0] = '/';
        ObjectRef text = w.string(path);
        std::vector<ObjectRef> children;
        // Every child's id and name refer to the same string object, so the file holds it once
        // however many nodes use it.
        for (size_t i = 0; i < nodes; ++i) children.push_back(node(w, text, std::nullopt));
        return node(w, w.string("/"), w.array(children));
    });
}

std::vector<uint8_t> sharedIndexKeySnapshot(size_t textBytes, size_t keys) {
    return snapshotWith("sizeIndex", [&](Writer& w) {
        std::string path(textBytes, 'k');
        path[0] = '/';
        ObjectRef text = w.string(path);
        ObjectRef one = w.integer(1);
        // Every key is the same string reference and every value is 1, giving a dictionary with
        // `keys` duplicate keys.
        return w.dict(std::vector<ObjectRef>(keys, text), std::vector<ObjectRef>(keys, one));
    });
}

void writeWithHole(const std::string& path, const std::vector<uint8_t>& bytes, uint64_t holeBytes) {
    Trailer t = trailerOf(bytes);
    std::vector<uint8_t> tail(bytes.begin() + static_cast<ptrdiff_t>(t.tableOffset), bytes.end());
    // The table and trailer move holeBytes later, so the trailer's table offset is raised to
    // match. For example, table offset 100 with a hole of 1000 puts the table at 1100. Object
    // offsets come before the table and stay valid.
    putBigEndian(tail, tail.size() - 32 + 24, 8, t.tableOffset + holeBytes);
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    ASSERT_GE(fd, 0) << path;
    ASSERT_EQ(::pwrite(fd, bytes.data(), t.tableOffset, 0), static_cast<ssize_t>(t.tableOffset));
    // Nothing is written between the objects and the table, so that range is a sparse hole that
    // reads as zeros.
    auto tailAt = static_cast<off_t>(t.tableOffset + holeBytes);
    ASSERT_EQ(::pwrite(fd, tail.data(), tail.size(), tailAt), static_cast<ssize_t>(tail.size()));
    ::close(fd);
}

}  // namespace spanwell::testing
