#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/BinaryPlistWriter.h"

// Saved scans made to cost a reader far more than their size: every one of
// them is sound in its framing and refers only to objects that exist.
namespace spanwell::testing {

// A small valid saved scan whose "scan" dictionary has the value of `key`
// replaced by the object `make` writes.
std::vector<uint8_t> snapshotWith(const std::string& key,
                                  const std::function<bplist::ObjectRef(bplist::Writer&)>& make);

// A tree whose root lists itself as its only child; its id and name are one
// string of `textBytes` bytes.
std::vector<uint8_t> selfReferencingNodeSnapshot(size_t textBytes);

// A tree of `nodes` children whose ids and names are all one string of
// `textBytes` bytes.
std::vector<uint8_t> sharedTextNodesSnapshot(size_t textBytes, size_t nodes);

// A size index of `keys` entries whose keys are all one string of `textBytes` bytes.
std::vector<uint8_t> sharedIndexKeySnapshot(size_t textBytes, size_t keys);

// Points element `index` of the array object `array` (fewer than 15
// elements) at the object `target`.
void patchArrayElement(std::vector<uint8_t>& bytes, bplist::ObjectRef array, size_t index, bplist::ObjectRef target);

// Where the property list's offset table begins.
uint64_t offsetTableStart(const std::vector<uint8_t>& bytes);

// Writes `bytes` to `path` with a hole of `holeBytes` between the objects and
// the offset table (the trailer is moved to match): the same property list,
// far larger than the bytes it stores.
void writeWithHole(const std::string& path, const std::vector<uint8_t>& bytes, uint64_t holeBytes);

}  // namespace spanwell::testing
