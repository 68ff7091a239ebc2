#pragma once

// The saved scan's coding: "snapshot.plist" written (SnapshotEncoder.cpp) and
// read (SnapshotDecoder.cpp), both by the field lists of SnapshotFields.h.

#include <cstdint>
#include <functional>
#include <optional>
#include <span>

#include "platform/BinaryPlistWriter.h"
#include "scan/SnapshotEnvelope.h"

namespace spanwell {

// How a large tree is encoded on several threads: cut into pieces of whole
// subtrees (runs of siblings) of at most `pieceNodes` nodes, which `threads`
// threads encode at once while the calling thread writes them out in order,
// with the nodes above them (for a sink that writes at offsets, the calling
// thread gives each piece its place and the threads write them too). The
// bytes depend on `pieceNodes`, never on `threads` or on timing. A tree of at
// most twice `pieceNodes` nodes, or any tree when `pieceNodes` is 0, is
// encoded whole on the calling thread.
struct SnapshotEncoding {
    size_t pieceNodes = 4096;
    // 0: one per processor the process may use (workerThreads), up to defaultThreads.
    unsigned threads = 0;
    static constexpr unsigned defaultThreads = 4;
};

// How many subtrees of the trees encoded in this process a thread other than
// the encoding's own counted before the tree was cut (for tests).
uint64_t subtreesCountedApart();
// How many pieces of the trees encoded in this process, placed to be written
// on a worker, the encoding's own thread wrote, since no worker was free
// (for tests).
uint64_t handedPiecesWrittenByCaller();

// Writes the envelope as a binary property list: records as dictionaries keyed
// by field name in field order, optional fields left out when absent, URLs as
// {"relative": "file://…"}. False when the sink failed.
bool encodeSnapshotEnvelope(bplist::Sink& sink, const SnapshotEnvelope& envelope,
                            const SnapshotEncoding& encoding = {});

// What a caller may learn from, or lend to, one decoding.
struct SnapshotDecoding {
    // Told, now and then while the tree is read, of byte ranges of the input
    // that the decoding has moved past, so that a mapped file can drop them
    // from memory. The decoding may still read there (shared objects) and
    // must then find the same bytes.
    std::function<void(uint64_t begin, uint64_t end)> movedPast;
    // Set by the decoding: the memory it made and the work it did, in bytes,
    // as its budget counts them.
    uint64_t spent = 0;
};

// Reads an envelope strictly: every required key present with the right type,
// anything else makes the whole file unusable. Damaged input of any kind gives
// nothing. The work and memory of a decoding (nodes, lists, every byte of text
// made, shared objects counted at each use) are held to a budget of a small
// multiple of the input's size, so a small crafted file cannot make a large
// tree; the call stack never grows with the depth of the tree.
std::optional<SnapshotEnvelope> decodeSnapshotEnvelope(std::span<const uint8_t> bytes,
                                                       SnapshotDecoding* decoding = nullptr);

}  // namespace spanwell
