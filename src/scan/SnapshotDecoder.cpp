// The reader of "snapshot.plist": decodeSnapshotEnvelope and its Decoder,
// which walks the field lists of SnapshotFields.h over a binary property list
// strictly, within a budget of work and memory, the tree by its own walk
// rather than by recursion. The writer is in SnapshotEncoder.cpp.
#include "scan/SnapshotCoding.h"

#include <algorithm>
#include <array>
#include <bit>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "model/NodeBlocks.h"
#include "model/RawValueEnum.h"
#include "platform/BinaryPlistReader.h"
#include "platform/BinaryPlistText.h"
#include "scan/SnapshotFields.h"

namespace spanwell {

using bplist::ObjectRef;
using namespace snapshot;

namespace {

constexpr size_t idField = fieldIndex<DirectoryNode>("id");

// Thrown inside the decoder only; the entry point turns it into "nothing".
struct Unusable {};

// The key objects seen in a record type's dictionaries and the field each
// names (-1: none). Files share key objects, so a few slots serve a file.
template <class Record>
struct KeyCache {
    KeyCache() { byPlace.fill({bplist::noObject, -1}); }
    std::array<std::pair<ObjectRef, int>, 16> seen;
    size_t size = 0;
    // The key object last seen at each place of a dictionary, and its field.
    std::array<std::pair<ObjectRef, int>, fieldCount<Record>> byPlace;
};

// Values read before, by reference. Writers share equal numbers, dates and
// names, so most fields of a node refer to an object read many times
// before, often far back in the file: a hit costs neither a lookup in the
// offset table nor a visit to that part of the file, which a caller may have
// dropped from memory.
template <class T>
class RefCache {
public:
    explicit RefCache(uint64_t objectCount)
        : slots_(std::bit_ceil(std::clamp<uint64_t>(objectCount, 64, uint64_t{1} << 14))) {}

    const T* find(ObjectRef ref) const {
        const Slot& slot = slots_[ref & (slots_.size() - 1)];
        return slot.ref == ref ? &slot.value : nullptr;
    }
    void put(ObjectRef ref, const T& value) {
        Slot& slot = slots_[ref & (slots_.size() - 1)];
        slot.ref = ref;
        slot.value = value;
    }

private:
    struct Slot {
        ObjectRef ref = bplist::noObject;
        T value{};
    };
    std::vector<Slot> slots_;
};

// Strings this short live inside std::string and cost nothing to copy.
constexpr size_t cachedTextMax = 15;

// What the budget counts, in bytes: the memory a decoding makes, and a
// reference's worth for each container entry it visits. A shared object is
// counted at every use, so sharing (which other writers use for equal values)
// and cycles cannot make more than the budget allows.
constexpr uint64_t entryCost = sizeof(ObjectRef);
// A node with its control block.
constexpr uint64_t nodeCost = sizeof(DirectoryNode) + 2 * sizeof(void*);
constexpr uint64_t indexEntryCost = sizeof(SizeIndex::value_type) + 4 * sizeof(void*);

// A file of ours costs about twice its size; other writers' files, which share
// equal values, up to four times, and eight where many long names repeat. A
// fixed allowance covers the small records around the tree.
uint64_t budgetFor(uint64_t inputBytes) { return 12 * inputBytes + (uint64_t{4} << 20); }

// How often, in nodes, the decoder looks at where it is, and by how many
// bytes it must have moved on to tell its caller: each range dropped from a
// mapping costs a system call and a flush.
constexpr uint64_t passReportInterval = 4096;
constexpr uint64_t passReportStep = uint64_t{8} << 20;

class Decoder {
public:
    Decoder(bplist::Reader& r, uint64_t inputBytes, SnapshotDecoding* decoding)
        : r_(r),
          budget_(budgetFor(inputBytes)),
          decoding_(decoding),
          tablePassed_(r.tableEntryOffset(0)),
          integers_(r.objectCount()),
          dates_(r.objectCount()),
          texts_(r.objectCount()) {}

    SnapshotEnvelope envelope(ObjectRef ref) {
        SnapshotEnvelope out;
        record(ref, out);
        return out;
    }

    uint64_t spent() const { return spent_; }

private:
    void spend(uint64_t count, uint64_t each) {
        uint64_t cost;
        if (__builtin_mul_overflow(count, each, &cost) || cost > budget_ - spent_) throw Unusable{};
        spent_ += cost;
    }

    template <class T>
    static T need(std::optional<T> value) {
        if (!value) throw Unusable{};
        return std::move(*value);
    }

    bplist::DictView dict(ObjectRef ref) {
        bplist::DictView view = need(r_.dict(ref));
        spend(view.size() + 1, entryCost);
        return view;
    }

    bplist::ArrayView array(ObjectRef ref) {
        bplist::ArrayView view = need(r_.array(ref));
        spend(view.size() + 1, entryCost);
        return view;
    }

    template <class Text>
        requires std::same_as<Text, std::string> || std::same_as<Text, NodeText>
    void value(ObjectRef ref, Text& out) {
        if (const std::string* known = texts_.find(ref)) {
            spend(known->size(), 1);
            out.assign(*known);
            return;
        }
        bplist::StringBytes text = need(r_.stringBytes(ref));
        spend(maxTextSize(text), 1);
        const std::string_view decoded = textOf(text, scratch_);
        out.assign(decoded);
        if (decoded.size() <= cachedTextMax) texts_.put(ref, std::string(decoded));
    }
    template <class T>
    T cached(RefCache<T>& cache, ObjectRef ref, std::optional<T> (bplist::Reader::*read)(ObjectRef) const) {
        if (const T* known = cache.find(ref)) return *known;
        T value = need((r_.*read)(ref));
        cache.put(ref, value);
        return value;
    }
    void value(ObjectRef ref, int64_t& out) { out = cached(integers_, ref, &bplist::Reader::integer); }
    void value(ObjectRef ref, Date& out) { out = cached(dates_, ref, &bplist::Reader::date); }
    void value(ObjectRef ref, uint64_t& out) { out = need(r_.unsignedInteger(ref)); }
    void value(ObjectRef ref, bool& out) { out = need(r_.boolean(ref)); }

    void value(ObjectRef ref, CategoryColor& out) {
        std::string text;
        value(ref, text);
        out = need(fromRawValue<CategoryColor>(text));
    }

    void value(ObjectRef ref, FileURL& out) {
        StoredURL stored;
        record(ref, stored);
        out = need(FileURL::fromAbsoluteString(stored.relative));
    }

    void value(ObjectRef ref, SizeIndex& out) {
        bplist::DictView entries = dict(ref);
        std::string path;
        for (uint64_t i = 0; i < entries.size(); ++i) {
            spend(1, indexEntryCost);
            value(entries.key(i), path);
            int64_t bytes;
            value(entries.value(i), bytes);
            out.try_emplace(path, bytes);  // the first of equal keys counts
        }
    }

    void value(ObjectRef ref, NodePtr& out) { out = tree(ref); }

    template <class T>
    void value(ObjectRef ref, std::vector<T>& out) {
        bplist::ArrayView items = array(ref);
        spend(items.size(), sizeof(T));
        out.reserve(items.size());
        for (uint64_t i = 0; i < items.size(); ++i) value(items.at(i), out.emplace_back());
    }

    template <StoredRecord R>
    void value(ObjectRef ref, R& out) {
        record(ref, out);
    }

    // The field that the key object of entry `entry` names, or -1. A writer
    // puts the keys of every record of one type in the same order, so the
    // key seen at the same place last time is tried first.
    template <class R>
    int fieldFor(ObjectRef key, uint64_t entry) {
        auto& cache = keyCaches_.template get<R>();
        if (entry < cache.byPlace.size() && cache.byPlace[entry].first == key) return cache.byPlace[entry].second;
        int field = -2;
        for (size_t i = 0; i < cache.size && field == -2; ++i)
            if (cache.seen[i].first == key) field = cache.seen[i].second;
        if (field == -2) {
            static constexpr auto names = fieldKeys<R>();
            field = -1;
            if (auto text = r_.stringBytes(key))
                for (size_t i = 0; i < names.size() && field < 0; ++i)
                    if (textEquals(*text, names[i])) field = static_cast<int>(i);
            if (cache.size < cache.seen.size()) cache.seen[cache.size++] = {key, field};
        }
        if (entry < cache.byPlace.size()) cache.byPlace[entry] = {key, field};
        return field;
    }

    // One pass over the dictionary's entries: the first entry of each key
    // counts, other keys are ignored, and every required field must be there.
    // `valueRefs`, when given, gets each field's value reference.
    template <class R>
    void record(ObjectRef ref, R& out, std::array<ObjectRef, fieldCount<R>>* valueRefs = nullptr) {
        bplist::DictView entries = dict(ref);
        uint32_t seen = 0;
        for (uint64_t i = 0; i < entries.size(); ++i) {
            int field = fieldFor<R>(entries.key(i), i);
            if (field < 0 || (seen & (1u << field))) continue;
            seen |= 1u << field;
            ObjectRef valueRef = entries.value(i);
            if (valueRefs) (*valueRefs)[field] = valueRef;
            visitField<R>(static_cast<size_t>(field), [&](const auto& f, size_t) {
                auto& member = out.*(f.member);
                using M = std::remove_cvref_t<decltype(member)>;
                if constexpr (isChildList<M>) {
                    children(valueRef, member);
                } else if constexpr (isOptional<M>) {
                    value(valueRef, member.emplace());
                } else {
                    value(valueRef, member);
                }
            });
        }
        constexpr uint32_t required = requiredFields<R>();
        if ((seen & required) != required) throw Unusable{};
    }

    // Makes room for a node's children; the tree's walk reads them.
    void children(ObjectRef ref, std::optional<NodeList>& out) {
        bplist::ArrayView items = array(ref);
        spend(items.size(), sizeof(NodePtr));
        out.emplace().reserve(items.size());
        children_ = items;
    }

    // A node's own fields; its children's array, when present, is left in
    // `children_` for the caller to walk.
    std::shared_ptr<DirectoryNode> node(ObjectRef ref) {
        spend(1, nodeCost);
        children_.reset();
        // Relies on the redirect: the node's id, name and child list, which
        // record() and children() make, lie in nodes_ beside the node.
        NodeBlocks::RedirectThreadNodeMemory intoNodes(&nodes_);
        auto n = nodes_.make();
        std::array<ObjectRef, fieldCount<DirectoryNode>> refs;
        record(ref, *n, &refs);
        if (decoding_ && decoding_->movedPast && ++nodesRead_ % passReportInterval == 0) movePast(ref, refs[idField]);
        return n;
    }

    // Files are written with each node's objects together, the nodes in the
    // order of a walk, and (by our writer) values shared only within a window
    // of recent objects. So the objects made well before both the node's
    // dictionary and its id, and their entries in the offset table, are left
    // behind for good; a file of another writer that refers further back
    // reads them again.
    void movePast(ObjectRef nodeRef, ObjectRef idRef) {
        constexpr uint64_t lag = 2 * bplist::Writer::shareWindow;
        ObjectRef low = std::min(nodeRef, idRef);
        if (low < lag) return;
        auto objectsEnd = r_.objectOffset(low - lag);
        if (objectsEnd && *objectsEnd >= objectsPassed_ + passReportStep)
            decoding_->movedPast(std::exchange(objectsPassed_, *objectsEnd), *objectsEnd);
        uint64_t tableEnd = r_.tableEntryOffset(low - lag);
        if (tableEnd >= tablePassed_ + passReportStep)
            decoding_->movedPast(std::exchange(tablePassed_, tableEnd), tableEnd);
    }

    // Depth first over an explicit stack, so that no depth of tree, nor a
    // cycle in a damaged file, can exhaust the call stack.
    NodePtr tree(ObjectRef ref) {
        struct Frame {
            DirectoryNode* node;
            bplist::ArrayView children;
            uint64_t next = 0;
        };
        std::shared_ptr<DirectoryNode> root = node(ref);
        std::vector<Frame> stack;
        if (children_) stack.push_back({root.get(), *children_, 0});
        while (!stack.empty()) {
            Frame& top = stack.back();
            if (top.next == top.children.size()) {
                stack.pop_back();
                continue;
            }
            std::shared_ptr<DirectoryNode> child = node(top.children.at(top.next++));
            DirectoryNode* raw = child.get();
            top.node->children->push_back(std::move(child));
            if (children_) stack.push_back({raw, *children_, 0});
        }
        return root;
    }

    bplist::Reader& r_;
    uint64_t budget_;
    uint64_t spent_ = 0;
    SnapshotDecoding* decoding_;
    PerRecord<KeyCache, Records> keyCaches_;
    std::optional<bplist::ArrayView> children_;
    uint64_t nodesRead_ = 0;
    uint64_t objectsPassed_ = 0;
    uint64_t tablePassed_;
    RefCache<int64_t> integers_;
    RefCache<Date> dates_;
    RefCache<std::string> texts_;
    // The buffer texts that are not ASCII are decoded into, before they are copied.
    std::string scratch_;
    NodeBlocks nodes_;
};

}  // namespace

std::optional<SnapshotEnvelope> decodeSnapshotEnvelope(std::span<const uint8_t> bytes, SnapshotDecoding* decoding) {
    auto reader = bplist::Reader::open(bytes);
    if (!reader) return std::nullopt;
    Decoder decoder(*reader, bytes.size(), decoding);
    std::optional<SnapshotEnvelope> out;
    try {
        out = decoder.envelope(reader->top());
    } catch (const Unusable&) {
    }
    if (decoding) decoding->spent = decoder.spent();
    return out;
}

}  // namespace spanwell
