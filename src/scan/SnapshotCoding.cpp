/*
 * Writes a SnapshotEnvelope, a version plus a whole ScanResult, as a binary property list, and
 * reads one back. Encoder turns each record into a dictionary through RecordWriter or record(),
 * always writing a value's objects before the container that refers to them; the tree is written
 * bottom-up from an explicit stack for that reason. Decoder reads the same keys through
 * RecordReader; any missing key, wrong type or unknown color throws Unusable, which
 * decodeSnapshotEnvelope turns into no envelope. A shared entry budget, spent on every dictionary
 * and array opened, bounds the work a damaged file can cause.
 */
#include "scan/SnapshotCoding.h"

#include <array>
#include <utility>
#include <vector>

#include "model/RawValueEnum.h"
#include "platform/BinaryPlistReader.h"

namespace spanwell {

using bplist::ObjectRef;

namespace {

// ---------------------------------------------------------------- writing

// Collects one dictionary's entries in the order they are added.
class RecordWriter {
public:
    // Holds only a reference to the writer, so it must not outlive it; one writer serves one
    // dictionary.
    explicit RecordWriter(bplist::Writer& w) : w_(w) {}

    // The key's string object is written at once; the value must already be written, since only
    // its reference is kept. Returns itself so calls chain.
    RecordWriter& add(std::string_view key, ObjectRef value) {
        keys_.push_back(w_.string(key));
        values_.push_back(value);
        return *this;
    }
    // Keys and values pair up by position, in the order they were added.
    ObjectRef finish() { return w_.dict(keys_, values_); }

private:
    bplist::Writer& w_;
    std::vector<ObjectRef> keys_;
    std::vector<ObjectRef> values_;
};

class Encoder {
public:
    explicit Encoder(bplist::Writer& w) : w_(w) {}

    // The version's object is written before the body's; both exist before the envelope dictionary
    // that points at them.
    ObjectRef envelope(const SnapshotEnvelope& e) {
        ObjectRef version = w_.integer(e.version);
        ObjectRef body = scan(e.scan);
        return RecordWriter(w_).add("version", version).add("scan", body).finish();
    }

private:
    ObjectRef text(std::string_view s) { return w_.string(s); }
    ObjectRef integer(int64_t v) { return w_.integer(v); }
    ObjectRef flag(bool v) { return w_.boolean(v); }
    ObjectRef date(Date d) { return w_.date(d); }

    // A URL is stored as a one-key dictionary whose "relative" entry holds its absolute string;
    // the decoder rebuilds it with FileURL::fromAbsoluteString.
    ObjectRef url(const FileURL& u) {
        ObjectRef relative = text(u.absoluteString());
        return RecordWriter(w_).add("relative", relative).finish();
    }

    // Encodes every item in order first, then writes the array of their references.
    template <class T, class F>
    ObjectRef list(const std::vector<T>& items, F&& encodeOne) {
        std::vector<ObjectRef> refs;
        refs.reserve(items.size());
        for (const T& item : items) refs.push_back(encodeOne(item));
        return w_.array(refs);
    }

    // Braced initializers are evaluated left to right, so the values are written in the keys'
    // order; values and keys must stay in the same order, as record() pairs them by index.
    ObjectRef volume(const VolumeInfo& v) {
        std::array values = {url(v.url),        text(v.name),       integer(v.total),   integer(v.free),
                             text(v.format),    flag(v.isInternal), flag(v.isBoot),     flag(v.isReadOnly)};
        static constexpr std::array keys = {"url",    "name",       "total",  "free",
                                            "format", "isInternal", "isBoot", "isReadOnly"};
        return record(keys, values);
    }

    ObjectRef device(const DeviceInfo& d) {
        std::array values = {text(d.model),       integer(d.capacity), text(d.protocolName),
                             text(d.smartStatus), flag(d.isSSD),       text(d.serial)};
        static constexpr std::array keys = {"model", "capacity", "protocolName", "smartStatus", "isSSD", "serial"};
        return record(keys, values);
    }

    ObjectRef category(const StorageCategory& c) {
        // The color is stored as its raw value text; the decoder rejects the whole file if the
        // text maps to no CategoryColor.
        std::array values = {text(c.name), integer(c.bytes), text(rawValue(c.colorName))};
        static constexpr std::array keys = {"name", "bytes", "colorName"};
        return record(keys, values);
    }

    ObjectRef largeFile(const LargeFile& f) {
        std::array values = {url(f.url), integer(f.bytes), date(f.lastAccess), text(f.kind)};
        static constexpr std::array keys = {"url", "bytes", "lastAccess", "kind"};
        return record(keys, values);
    }

    ObjectRef tempItem(const TempItem& t) {
        std::array values = {text(t.name), list(t.urls, [&](const FileURL& u) { return url(u); }),
                             integer(t.bytes), text(t.cost)};
        static constexpr std::array keys = {"name", "urls", "bytes", "cost"};
        return record(keys, values);
    }

    // Written field by field because two keys are optional: lastOpened only when set,
    // lastOpenedUnknown only when true. The decoder treats both as optional, so an absent key
    // leaves the field at its default.
    ObjectRef app(const InstalledApp& a) {
        RecordWriter r(w_);
        r.add("url", url(a.url)).add("name", text(a.name)).add("bytes", integer(a.bytes));
        r.add("supportBytes", integer(a.supportBytes));
        if (a.lastOpened) r.add("lastOpened", date(*a.lastOpened));
        r.add("backgroundAgents", integer(a.backgroundAgents)).add("version", text(a.version));
        if (a.lastOpenedUnknown) r.add("lastOpenedUnknown", flag(true));
        return r.finish();
    }

    ObjectRef loginItem(const LoginItem& i) {
        std::array values = {text(i.label), url(i.url), flag(i.runsAtLoad), flag(i.isUserScoped), flag(i.isEnabled)};
        static constexpr std::array keys = {"label", "url", "runsAtLoad", "isUserScoped", "isEnabled"};
        return record(keys, values);
    }

    ObjectRef snapshot(const Snapshot& s) {
        std::array values = {text(s.name), date(s.date)};
        static constexpr std::array keys = {"name", "date"};
        return record(keys, values);
    }

    ObjectRef volumeRoot(const VolumeRoot& v) {
        std::array values = {text(v.id), text(v.name), integer(v.used), integer(v.measuredBytes)};
        static constexpr std::array keys = {"id", "name", "used", "measuredBytes"};
        return record(keys, values);
    }

    // std::map iterates in key order, so the dictionary's entries come out sorted by path.
    ObjectRef sizeIndex(const SizeIndex& index) {
        std::vector<ObjectRef> keys, values;
        keys.reserve(index.size());
        values.reserve(index.size());
        for (const auto& [path, bytes] : index) {
            keys.push_back(text(path));
            values.push_back(integer(bytes));
        }
        return w_.dict(keys, values);
    }

    // The fields of one node up to its children; the children's array comes
    // after every child has been written.
    struct NodeFields {
        ObjectRef id, name, bytes, fileCount;
        std::optional<ObjectRef> modified;
    };

    // A node's dictionary, written without building a RecordWriter: this
    // runs once per node of trees with millions of them.
    ObjectRef nodeRecord(const NodeFields& f, std::optional<ObjectRef> children) {
        // The six key strings are written once, on the first node, and every node's dictionary
        // refers to those same key objects, which lets the decoder's key cache recognise them by
        // reference.
        if (!nodeKeys_) {
            nodeKeys_.emplace();
            size_t i = 0;
            for (const char* key : {"id", "name", "bytes", "fileCount", "modified", "children"})
                (*nodeKeys_)[i++] = text(key);
        }
        const auto& k = *nodeKeys_;
        // The first four keys are always present; modified and children are appended only when
        // there is one. A node with children but no date gets id, name, bytes, fileCount,
        // children: n is 5.
        std::array<ObjectRef, 6> keys{k[0], k[1], k[2], k[3]};
        std::array<ObjectRef, 6> values{f.id, f.name, f.bytes, f.fileCount};
        size_t n = 4;
        if (f.modified) keys[n] = k[4], values[n++] = *f.modified;
        if (children) keys[n] = k[5], values[n++] = *children;
        return w_.dict(std::span(keys).first(n), std::span(values).first(n));
    }

    NodeFields nodeFields(const DirectoryNode& n) {
        // A node's own fields are written when its frame is pushed, before any of its children.
        NodeFields f{text(n.id), text(n.name), integer(n.bytes), integer(n.fileCount), std::nullopt};
        if (n.modified) f.modified = date(*n.modified);
        return f;
    }

    // Post-order over an explicit stack, so that the depth of the tree never
    // becomes the depth of the call stack.
    ObjectRef tree(const DirectoryNode& root) {
        // childRefs collects the references of the finished children, in order, until the node's
        // own array and dictionary can be written.
        struct Frame {
            const DirectoryNode* node;
            NodeFields fields;
            size_t next = 0;
            std::vector<ObjectRef> childRefs;
        };
        std::vector<Frame> stack;
        stack.push_back({&root, nodeFields(root), 0, {}});
        ObjectRef finished = bplist::noObject;
        while (!stack.empty()) {
            Frame& top = stack.back();
            const auto& children = top.node->children;
            // While a child remains, it is pushed and the loop restarts; `top` is not touched
            // after the push, which may move the stack.
            if (children && top.next < children->size()) {
                const DirectoryNode* child = (*children)[top.next++].get();
                stack.push_back({child, nodeFields(*child), 0, {}});
                continue;
            }
            std::optional<ObjectRef> childArray;
            // A node whose children list exists but is empty still gets an empty array, so it
            // reads back as a folder with no children rather than one without a list.
            if (children) childArray = w_.array(top.childRefs);
            finished = nodeRecord(top.fields, childArray);
            stack.pop_back();
            // Example: root R with leaves A and B writes A, then B, then the array [A, B], then R;
            // R is the last one finished and is returned.
            if (!stack.empty()) stack.back().childRefs.push_back(finished);
        }
        return finished;
    }

    ObjectRef scan(const ScanResult& s) {
        // A null tree is written as a node with the id and name "/" and no children list, so a
        // decoded snapshot always has a tree.
        static const DirectoryNode emptyRoot = [] {
            DirectoryNode n;
            n.id = "/";
            n.name = "/";
            return n;
        }();
        RecordWriter r(w_);
        r.add("volume", volume(s.volume));
        r.add("device", device(s.device));
        r.add("volumes", list(s.volumes, [&](const VolumeInfo& v) { return volume(v); }));
        r.add("categories", list(s.categories, [&](const StorageCategory& c) { return category(c); }));
        r.add("tree", tree(s.tree ? *s.tree : emptyRoot));
        r.add("largeFiles", list(s.largeFiles, [&](const LargeFile& f) { return largeFile(f); }));
        r.add("temporaryItems", list(s.temporaryItems, [&](const TempItem& t) { return tempItem(t); }));
        r.add("apps", list(s.apps, [&](const InstalledApp& a) { return app(a); }));
        r.add("loginItems", list(s.loginItems, [&](const LoginItem& i) { return loginItem(i); }));
        r.add("snapshots", list(s.snapshots, [&](const Snapshot& x) { return snapshot(x); }));
        r.add("trashBytes", integer(s.trashBytes));
        r.add("scannedAt", date(s.scannedAt));
        r.add("unreadableDirectories", integer(s.unreadableDirectories));
        r.add("measuredBytes", integer(s.measuredBytes));
        r.add("sizeIndex", sizeIndex(s.sizeIndex));
        // Written as unsigned because the event id is a uint64_t; the decoder reads it back with
        // unsignedInteger.
        r.add("fsEventsSinceId", w_.unsignedInteger(s.fsEventsSinceId));
        r.add("volumeRoots", list(s.volumeRoots, [&](const VolumeRoot& v) { return volumeRoot(v); }));
        r.add("fullScannedAt", date(s.fullScannedAt));
        return r.finish();
    }

    // The common N makes a mismatch between the count of keys and the count of values a compile
    // error.
    template <size_t N>
    ObjectRef record(const std::array<const char*, N>& keys, const std::array<ObjectRef, N>& values) {
        RecordWriter r(w_);
        for (size_t i = 0; i < N; ++i) r.add(keys[i], values[i]);
        return r.finish();
    }

    bplist::Writer& w_;
    // Empty until the first node is written; then the six key references in nodeRecord's order.
    std::optional<std::array<ObjectRef, 6>> nodeKeys_;
};

// ---------------------------------------------------------------- reading

// Thrown inside the decoder only; the entry point turns it into "nothing".
struct Unusable {};

// Declared ahead so that RecordReader's constructor, defined after Decoder, can open dictionaries
// through Decoder::dict and spend its budget.
class Decoder;

// One dictionary record, looked up by key.
class RecordReader {
public:
    RecordReader(Decoder& d, ObjectRef ref);

    // A missing key throws Unusable; a present key of the wrong type is caught later, when its
    // value is read.
    ObjectRef required(std::string_view key) const {
        auto found = view_.find(key);
        if (!found) throw Unusable{};
        return *found;
    }
    std::optional<ObjectRef> optional(std::string_view key) const { return view_.find(key); }

private:
    bplist::DictView view_;
};

// Containers may be shared (other writers store one object for equal or
// identical values), so each visit of a container spends its entry count from a
// budget proportional to the file's size. A file of ours visits every
// reference once, and every reference takes at least one byte; cycles and
// exponential sharing in a damaged file exhaust the budget instead of the
// stack or the memory.
class Decoder {
public:
    // Example: a 10,000-byte file gets a budget of 24,096; each container opened costs its entry
    // count plus one.
    Decoder(bplist::Reader& r, uint64_t fileBytes) : r_(r), budget_(2 * fileBytes + 4096) {}

    SnapshotEnvelope envelope(ObjectRef ref) {
        RecordReader e(*this, ref);
        SnapshotEnvelope out;
        out.version = integer(e.required("version"));
        out.scan = scan(e.required("scan"));
        return out;
    }

    // Public so that RecordReader can open its dictionary through it and pay from the same budget.
    bplist::DictView dict(ObjectRef ref) {
        auto view = r_.dict(ref);
        if (!view) throw Unusable{};
        spend(view->size());
        return *view;
    }

private:
    template <class T>
    static T need(std::optional<T> value) {
        if (!value) throw Unusable{};
        return std::move(*value);
    }

    // Each reader throws Unusable when the object is absent or of another type.
    std::string text(ObjectRef ref) { return need(r_.string(ref)); }
    int64_t integer(ObjectRef ref) { return need(r_.integer(ref)); }
    bool flag(ObjectRef ref) { return need(r_.boolean(ref)); }
    Date date(ObjectRef ref) { return need(r_.date(ref)); }

    bplist::ArrayView array(ObjectRef ref) {
        auto view = r_.array(ref);
        if (!view) throw Unusable{};
        spend(view->size());
        return *view;
    }

    // Compared before subtracting, so the budget never wraps below zero. Example: with 5 left, an
    // array of 4 leaves 0, and then even an empty dictionary throws.
    void spend(uint64_t entries) {
        if (entries + 1 > budget_) throw Unusable{};
        budget_ -= entries + 1;
    }

    template <class F>
    auto list(ObjectRef ref, F&& decodeOne) {
        bplist::ArrayView items = array(ref);
        // The element type is whatever decodeOne returns for a reference.
        std::vector<decltype(decodeOne(ObjectRef{}))> out;
        // Every element takes at least one reference byte, so the count is
        // bounded by the file's size.
        out.reserve(items.size());
        for (uint64_t i = 0; i < items.size(); ++i) out.push_back(decodeOne(items.at(i)));
        return out;
    }

    FileURL url(ObjectRef ref) {
        RecordReader r(*this, ref);
        // A string that FileURL::fromAbsoluteString rejects makes the whole file unusable.
        return need(FileURL::fromAbsoluteString(text(r.required("relative"))));
    }

    // Every field is required: one missing key or wrong type discards the whole snapshot, not just
    // this volume.
    VolumeInfo volume(ObjectRef ref) {
        RecordReader r(*this, ref);
        VolumeInfo v;
        v.url = url(r.required("url"));
        v.name = text(r.required("name"));
        v.total = integer(r.required("total"));
        v.free = integer(r.required("free"));
        v.format = text(r.required("format"));
        v.isInternal = flag(r.required("isInternal"));
        v.isBoot = flag(r.required("isBoot"));
        v.isReadOnly = flag(r.required("isReadOnly"));
        return v;
    }

    DeviceInfo device(ObjectRef ref) {
        RecordReader r(*this, ref);
        DeviceInfo d;
        d.model = text(r.required("model"));
        d.capacity = integer(r.required("capacity"));
        d.protocolName = text(r.required("protocolName"));
        d.smartStatus = text(r.required("smartStatus"));
        d.isSSD = flag(r.required("isSSD"));
        d.serial = text(r.required("serial"));
        return d;
    }

    StorageCategory category(ObjectRef ref) {
        RecordReader r(*this, ref);
        StorageCategory c;
        c.name = text(r.required("name"));
        c.bytes = integer(r.required("bytes"));
        c.colorName = need(fromRawValue<CategoryColor>(text(r.required("colorName"))));
        return c;
    }

    LargeFile largeFile(ObjectRef ref) {
        RecordReader r(*this, ref);
        LargeFile f;
        f.url = url(r.required("url"));
        f.bytes = integer(r.required("bytes"));
        f.lastAccess = date(r.required("lastAccess"));
        f.kind = text(r.required("kind"));
        return f;
    }

    TempItem tempItem(ObjectRef ref) {
        RecordReader r(*this, ref);
        TempItem t;
        t.name = text(r.required("name"));
        t.urls = list(r.required("urls"), [&](ObjectRef u) { return url(u); });
        t.bytes = integer(r.required("bytes"));
        t.cost = text(r.required("cost"));
        return t;
    }

    InstalledApp app(ObjectRef ref) {
        RecordReader r(*this, ref);
        InstalledApp a;
        a.url = url(r.required("url"));
        a.name = text(r.required("name"));
        a.bytes = integer(r.required("bytes"));
        a.supportBytes = integer(r.required("supportBytes"));
        // Both optional keys are read only when present; a stored false for lastOpenedUnknown
        // reads back as false too.
        if (auto opened = r.optional("lastOpened")) a.lastOpened = date(*opened);
        a.backgroundAgents = integer(r.required("backgroundAgents"));
        a.version = text(r.required("version"));
        if (auto unknown = r.optional("lastOpenedUnknown")) a.lastOpenedUnknown = flag(*unknown);
        return a;
    }

    LoginItem loginItem(ObjectRef ref) {
        RecordReader r(*this, ref);
        LoginItem i;
        i.label = text(r.required("label"));
        i.url = url(r.required("url"));
        i.runsAtLoad = flag(r.required("runsAtLoad"));
        i.isUserScoped = flag(r.required("isUserScoped"));
        i.isEnabled = flag(r.required("isEnabled"));
        return i;
    }

    Snapshot snapshot(ObjectRef ref) {
        RecordReader r(*this, ref);
        Snapshot s;
        s.name = text(r.required("name"));
        s.date = date(r.required("date"));
        return s;
    }

    VolumeRoot volumeRoot(ObjectRef ref) {
        RecordReader r(*this, ref);
        VolumeRoot v;
        v.id = text(r.required("id"));
        v.name = text(r.required("name"));
        v.used = integer(r.required("used"));
        v.measuredBytes = integer(r.required("measuredBytes"));
        return v;
    }

    SizeIndex sizeIndex(ObjectRef ref) {
        bplist::DictView entries = dict(ref);
        SizeIndex index;
        for (uint64_t i = 0; i < entries.size(); ++i)
            index.emplace(text(entries.key(i)), integer(entries.value(i)));
        return index;
    }

    // The node's keys in one pass; key objects are shared in files we write, so
    // each key text is read once per distinct key object.
    enum NodeKey : int { kId, kName, kBytes, kFileCount, kModified, kChildren, kOther };

    // A linear search of up to 64 key references already seen; keys past that count have their
    // text read on every node. Unknown keys are cached as kOther too.
    NodeKey nodeKey(ObjectRef keyRef) {
        for (const auto& [ref, key] : nodeKeys_)
            if (ref == keyRef) return key;
        static constexpr std::array<std::string_view, 6> names = {"id",        "name",     "bytes",
                                                                  "fileCount", "modified", "children"};
        std::string name = text(keyRef);
        NodeKey key = kOther;
        // The six names are distinct, so at most one matches; anything else stays kOther.
        for (size_t i = 0; i < names.size(); ++i)
            if (name == names[i]) key = static_cast<NodeKey>(i);
        if (nodeKeys_.size() < 64) nodeKeys_.emplace_back(keyRef, key);
        return key;
    }

    // Reads a node's own fields; its children's array, when present, is
    // returned for the caller to walk.
    std::shared_ptr<DirectoryNode> nodeFields(ObjectRef ref, std::optional<bplist::ArrayView>& children) {
        bplist::DictView entries = dict(ref);
        auto node = std::make_shared<DirectoryNode>();
        unsigned seen = 0;
        for (uint64_t i = 0; i < entries.size(); ++i) {
            NodeKey key = nodeKey(entries.key(i));
            // `seen` has one bit per NodeKey. Example: a dictionary with "id" twice sets bit 0 on
            // the first and skips the second.
            if (key == kOther || (seen & (1u << key))) continue;  // the first of equal keys counts
            seen |= 1u << key;
            ObjectRef value = entries.value(i);
            switch (key) {
                case kId: node->id = text(value); break;
                case kName: node->name = text(value); break;
                case kBytes: node->bytes = integer(value); break;
                case kFileCount: node->fileCount = integer(value); break;
                case kModified: node->modified = date(value); break;
                case kChildren: children = array(value); break;
                case kOther: break;
            }
        }
        // id, name, bytes and fileCount must each appear once at least; modified and children may
        // be absent.
        constexpr unsigned requiredKeys = (1u << kId) | (1u << kName) | (1u << kBytes) | (1u << kFileCount);
        if ((seen & requiredKeys) != requiredKeys) throw Unusable{};
        // An array that is present, even empty, yields an empty children list, mirroring the
        // encoder.
        if (children) {
            node->children.emplace();
            node->children->reserve(children->size());
        }
        return node;
    }

    // Depth first over an explicit stack, so that no depth of tree, nor a
    // cycle in a damaged file, can exhaust the call stack.
    NodePtr tree(ObjectRef ref) {
        // The raw pointer stays valid while the parent's vector grows: the shared_ptr moves, the
        // node it owns does not.
        struct Frame {
            DirectoryNode* node;
            bplist::ArrayView children;
            uint64_t next = 0;
        };
        std::optional<bplist::ArrayView> children;
        std::shared_ptr<DirectoryNode> root = nodeFields(ref, children);
        std::vector<Frame> stack;
        // A root without a children array is a leaf and ends the walk at once.
        if (children) stack.push_back({root.get(), *children, 0});
        while (!stack.empty()) {
            Frame& top = stack.back();
            // A frame whose children are all read is dropped, returning to its parent.
            if (top.next == top.children.size()) {
                stack.pop_back();
                continue;
            }
            std::optional<bplist::ArrayView> grandchildren;
            // Each node visit opens its dictionary and array through the budget, so a cycle in a
            // damaged file runs the budget out and throws instead of looping.
            std::shared_ptr<DirectoryNode> child = nodeFields(top.children.at(top.next++), grandchildren);
            DirectoryNode* raw = child.get();
            // Children are appended in array order, and pushing the new frame makes the walk depth
            // first.
            top.node->children->push_back(std::move(child));
            if (grandchildren) stack.push_back({raw, *grandchildren, 0});
        }
        return root;
    }

    // Keys are looked up by name, so their order in the file does not matter; all of these keys
    // are required.
    ScanResult scan(ObjectRef ref) {
        RecordReader r(*this, ref);
        ScanResult s;
        s.volume = volume(r.required("volume"));
        s.device = device(r.required("device"));
        s.volumes = list(r.required("volumes"), [&](ObjectRef v) { return volume(v); });
        s.categories = list(r.required("categories"), [&](ObjectRef c) { return category(c); });
        s.tree = tree(r.required("tree"));
        s.largeFiles = list(r.required("largeFiles"), [&](ObjectRef f) { return largeFile(f); });
        s.temporaryItems = list(r.required("temporaryItems"), [&](ObjectRef t) { return tempItem(t); });
        s.apps = list(r.required("apps"), [&](ObjectRef a) { return app(a); });
        s.loginItems = list(r.required("loginItems"), [&](ObjectRef i) { return loginItem(i); });
        s.snapshots = list(r.required("snapshots"), [&](ObjectRef x) { return snapshot(x); });
        s.trashBytes = integer(r.required("trashBytes"));
        s.scannedAt = date(r.required("scannedAt"));
        s.unreadableDirectories = integer(r.required("unreadableDirectories"));
        s.measuredBytes = integer(r.required("measuredBytes"));
        s.sizeIndex = sizeIndex(r.required("sizeIndex"));
        // Read as unsigned to match the encoder; a missing or non-integer value throws through
        // need.
        s.fsEventsSinceId = need(r_.unsignedInteger(r.required("fsEventsSinceId")));
        s.volumeRoots = list(r.required("volumeRoots"), [&](ObjectRef v) { return volumeRoot(v); });
        s.fullScannedAt = date(r.required("fullScannedAt"));
        return s;
    }

    bplist::Reader& r_;
    uint64_t budget_;
    std::vector<std::pair<ObjectRef, NodeKey>> nodeKeys_;
};

// Opening the dictionary spends its entries from the decoder's budget.
RecordReader::RecordReader(Decoder& d, ObjectRef ref) : view_(d.dict(ref)) {}

}  // namespace

// Returns whatever encodeDocument reports; a fresh Encoder, with no cached node keys, serves each
// document.
bool encodeSnapshotEnvelope(bplist::Sink& sink, const SnapshotEnvelope& envelope) {
    return bplist::encodeDocument(sink, [&](bplist::Writer& w) { return Encoder(w).envelope(envelope); });
}

// No envelope when the bytes do not open as a property list or when decoding throws Unusable;
// other exceptions are not caught here.
std::optional<SnapshotEnvelope> decodeSnapshotEnvelope(std::span<const uint8_t> bytes) {
    auto reader = bplist::Reader::open(bytes);
    if (!reader) return std::nullopt;
    try {
        // The budget is derived from the size of the whole input buffer.
        return Decoder(*reader, bytes.size()).envelope(reader->top());
    } catch (const Unusable&) {
        return std::nullopt;
    }
}

}  // namespace spanwell
