// The writer of "snapshot.plist": encodeSnapshotEnvelope and its Encoder,
// which walks the field lists of SnapshotFields.h into a binary property list,
// a large tree cut into pieces that worker threads encode (PieceWorkers) while
// the calling thread places them in order; a sink that writes at offsets has
// the workers write them too. The reader is in
// SnapshotDecoder.cpp.
#include "scan/SnapshotCoding.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <condition_variable>
#include <deque>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <numeric>
#include <optional>
#include <thread>
#include <unordered_map>
#include <utility>
#include <vector>

#include "kit/WorkerThreads.h"
#include "model/RawValueEnum.h"
#include "platform/HelperThreads.h"
#include "scan/SnapshotFields.h"

namespace spanwell {

using bplist::ObjectRef;
using namespace snapshot;

namespace {

constexpr size_t childrenField = fieldIndex<DirectoryNode>("children");

// Each key is written once per document and its reference passed again: the
// writer's cache of short strings may forget.
template <class Record>
struct KeyRefs {
    KeyRefs() { refs.fill(bplist::noObject); }
    std::array<ObjectRef, fieldCount<Record>> refs;
};

// The references of a record's field values, by field; empty for an absent
// optional field.
template <class Record>
using ValueRefs = std::array<std::optional<ObjectRef>, fieldCount<Record>>;

unsigned threadsFor(const SnapshotEncoding& encoding) {
    return encoding.threads ? encoding.threads : workerThreads(SnapshotEncoding::defaultThreads);
}

// A walk down a tree reads each child in turn, most of them from memory
// rather than a cache: asked for all at once, the reads overlap.
void prefetchChildren(const NodeList& children) {
    for (const NodePtr& child : children) {
        __builtin_prefetch(child.get());
        __builtin_prefetch(&child->children);
    }
}

// A node's path lies apart from the node (a path is longer than a node holds
// inline), so its start is asked for this many children before it is
// written, by which time the child itself has arrived; the processor fetches
// the rest of it as it is read.
constexpr size_t textsAhead = 4;

void prefetchTexts(const DirectoryNode& node) {
    __builtin_prefetch(node.id.data());
    __builtin_prefetch(node.name.data());
}

// The sizes of the children's subtrees of each node of more than a piece's
// nodes: all a cut into pieces needs to know of a tree, with its size.
using LargeNodes = std::unordered_map<const DirectoryNode*, std::vector<uint32_t>>;

// The nodes of the subtree at `node`, whose children's subtrees have
// `children` nodes each; a node larger than a piece is added to `large`.
uint32_t subtreeNodes(const DirectoryNode& node, std::span<const uint32_t> children, size_t pieceNodes,
                      LargeNodes& large) {
    const uint32_t nodes = std::accumulate(children.begin(), children.end(), uint32_t{1});
    if (nodes > pieceNodes) large.emplace(&node, std::vector(children.begin(), children.end()));
    return nodes;
}

// Counts subtrees one after another. A subtree is taken level by level,
// so that the reads of its nodes, most of them from memory rather than a
// cache, do not wait on each other: each node is asked for `ahead` places
// before it is reached, and its list of children half as far. The sizes are
// then summed up over the nodes' numbers alone, in memory kept from one
// subtree to the next.
class SubtreeCounter {
public:
    explicit SubtreeCounter(size_t pieceNodes) : pieceNodes_(pieceNodes) {}

    // The nodes of the subtree at `root`; its nodes larger than a piece are
    // added to `large`.
    uint32_t count(const DirectoryNode& root, LargeNodes& large) {
        constexpr size_t ahead = 16;
        order_.assign(1, &root);
        firstChild_.clear();
        for (size_t i = 0; i < order_.size(); ++i) {
            if (i + ahead < order_.size()) {
                __builtin_prefetch(order_[i + ahead]);
                __builtin_prefetch(&order_[i + ahead]->children);
            }
            if (i + ahead / 2 < order_.size()) {
                const auto& children = order_[i + ahead / 2]->children;
                if (children && !children->empty()) __builtin_prefetch(children->data());
            }
            // The children of node i are numbered from here on, in a row.
            firstChild_.push_back(static_cast<uint32_t>(order_.size()));
            if (const auto& children = order_[i]->children)
                for (const NodePtr& child : *children) order_.push_back(child.get());
        }
        firstChild_.push_back(static_cast<uint32_t>(order_.size()));
        sizes_.resize(order_.size());
        for (size_t i = order_.size(); i-- > 0;) {
            const auto children = std::span(sizes_).subspan(firstChild_[i], firstChild_[i + 1] - firstChild_[i]);
            sizes_[i] = subtreeNodes(*order_[i], children, pieceNodes_, large);
        }
        return sizes_[0];
    }

private:
    size_t pieceNodes_;
    std::vector<const DirectoryNode*> order_;
    std::vector<uint32_t> firstChild_;  // one more than the nodes
    std::vector<uint32_t> sizes_;
};

// Subtrees counted by a helper thread (subtreesCountedApart).
std::atomic<uint64_t> countedApart{0};
// Pieces handed to be written that the encoding's own thread wrote
// (handedPiecesWrittenByCaller).
std::atomic<uint64_t> writtenByCaller{0};

// How many nodes a tree has, and its nodes larger than a piece.
struct SubtreeSizes {
    uint32_t total = 0;
    LargeNodes large;
};

// The same for the whole tree, on up to `threads` threads: the encoding's
// own, for each keeps many reads on their way, and a thread more takes
// longer to start than to count its share of a large tree. The nodes whose
// files are more than a share of the tree's are counted by the calling thread
// ("top" nodes); every subtree below them is counted whole by whichever thread
// takes it next. The files stand in for the nodes, unknown until counted: a
// tree whose counts are off is only shared out less evenly.
SubtreeSizes subtreeSizes(const DirectoryNode& root, size_t pieceNodes, unsigned threads) {
    SubtreeSizes sizes;
    const int64_t share = root.fileCount / (8 * int64_t{threads});
    if (threads <= 1 || share <= 0) {
        sizes.total = SubtreeCounter(pieceNodes).count(root, sizes.large);
        return sizes;
    }
    // The top nodes and the subtrees below them, in pre-order; enough
    // subtrees to share out, and not so many that their lists cost more
    // than their counts.
    struct Part {
        const DirectoryNode* node;
        bool top;
        uint32_t nodes = 0;  // of a subtree, once counted
    };
    const size_t maxParts = 64 * size_t{threads};
    std::vector<Part> parts;
    std::vector<const DirectoryNode*> stack{&root};
    while (!stack.empty()) {
        const DirectoryNode* node = stack.back();
        stack.pop_back();
        const bool top = node->children && !node->children->empty() && node->fileCount > share &&
                         parts.size() + stack.size() + node->children->size() < maxParts;
        parts.push_back({node, top});
        if (top)
            for (auto child = node->children->rbegin(); child != node->children->rend(); ++child)
                stack.push_back(child->get());
    }
    std::vector<LargeNodes> large(threads);
    std::atomic<size_t> nextPart{0}, nextThread{0};
    const std::thread::id caller = std::this_thread::get_id();
    auto countParts = [&] {
        LargeNodes& found = large[nextThread.fetch_add(1, std::memory_order_relaxed)];
        SubtreeCounter counter(pieceNodes);
        uint64_t counted = 0;
        for (size_t i; (i = nextPart.fetch_add(1, std::memory_order_relaxed)) < parts.size();) {
            if (parts[i].top) continue;
            parts[i].nodes = counter.count(*parts[i].node, found);
            ++counted;
        }
        if (std::this_thread::get_id() != caller) countedApart.fetch_add(counted, std::memory_order_relaxed);
    };
    {
        HelperThreads helpers(threads - 1, countParts);
        countParts();
    }
    for (LargeNodes& found : large) sizes.large.merge(found);
    // A top node's size is known once its last child's is: the open top
    // nodes are kept with their children's sizes so far.
    struct Open {
        const DirectoryNode* node;
        std::vector<uint32_t> children;
    };
    std::vector<Open> open;
    for (const Part& part : parts) {
        if (part.top) {
            open.push_back({part.node, {}});
            continue;
        }
        uint32_t nodes = part.nodes;
        for (;;) {
            if (open.empty()) {
                sizes.total = nodes;
                break;
            }
            Open& parent = open.back();
            parent.children.push_back(nodes);
            if (parent.children.size() < parent.node->children->size()) break;
            nodes = subtreeNodes(*parent.node, parent.children, pieceNodes, sizes.large);
            open.pop_back();
        }
    }
    return sizes;
}

// A run of sibling subtrees encoded apart from the rest of the tree.
struct TreePiece {
    std::span<const NodePtr> roots;
    size_t nodes = 0;
    std::unique_ptr<bplist::PieceWriter> writer;
    std::vector<ObjectRef> refs;  // the roots' dictionaries, in the piece's numbering
    bplist::Writer::Place place;  // where a piece handed back to be written goes
    bool done = false;
    std::exception_ptr error;
};

// Walks the nodes of subtrees larger than `pieceNodes` in post-order, and
// hands each run of smaller sibling subtrees that together keep within
// `pieceNodes` to `run` in their place: enter(node) when a node is reached,
// run(piece) for each run of its children, leave() when all its children
// are done.
template <class Enter, class Run, class Leave>
void walkAbovePieces(const DirectoryNode& root, const SubtreeSizes& sizes, size_t pieceNodes, Enter enter,
                     Run run, Leave leave) {
    struct Frame {
        const DirectoryNode* node;
        const std::vector<uint32_t>* sizes;  // of its children
        size_t next = 0;
    };
    std::vector<Frame> stack{{&root, &sizes.large.at(&root)}};
    enter(root);
    while (!stack.empty()) {
        Frame& top = stack.back();
        const auto& children = top.node->children;
        const std::vector<uint32_t>& childSizes = *top.sizes;
        if (children && top.next < children->size()) {
            if (childSizes[top.next] > pieceNodes) {
                const DirectoryNode& child = *(*children)[top.next++];
                stack.push_back({&child, &sizes.large.at(&child)});
                enter(child);
                continue;
            }
            size_t begin = top.next, nodes = 0;
            while (top.next < children->size() && nodes + childSizes[top.next] <= pieceNodes)
                nodes += childSizes[top.next++];
            run(std::span(*children).subspan(begin, top.next - begin), nodes);
            continue;
        }
        leave();
        stack.pop_back();
    }
}

// Encodes pieces on worker threads, a bounded window of them ahead of the
// one the caller takes next, so that finished pieces wait in memory only
// until they are written. Without workers the caller's thread encodes each
// piece when it takes it. The caller either writes a piece itself and
// releases it, or hands it back once it has its place in the file, to be
// written by `write`: on a worker waiting for work, or, while every worker is
// encoding a piece, on the caller's own thread at once (waiting for a worker
// to end its piece would hold the first bytes back from the disk by a
// piece's encoding). The writers of pieces written serve again, with their
// memory. One piece more than there are threads keeps every thread busy
// while the caller writes; a larger window only makes more writers, whose
// memory is new to the process.
class PieceWorkers {
public:
    PieceWorkers(std::vector<TreePiece>& pieces, unsigned threads, std::function<void(TreePiece&)> encode,
                 std::function<bool(TreePiece&)> write)
        : pieces_(pieces), encode_(std::move(encode)), write_(std::move(write)), window_(size_t{threads} + 1) {
        if (threads <= 1) return;
        workers_.emplace(threads, [this] { work(); });
        threaded_ = workers_->any();
    }
    PieceWorkers(const PieceWorkers&) = delete;
    PieceWorkers& operator=(const PieceWorkers&) = delete;

    ~PieceWorkers() {
        {
            std::lock_guard lock(mutex_);
            stopping_ = true;
        }
        more_.notify_all();
        // A thread made after this finds the workers stopping.
        workers_.reset();
    }

    // Piece `i` encoded; pieces are taken in order.
    TreePiece& take(size_t i) {
        TreePiece& piece = pieces_[i];
        if (!threaded_) {
            piece.writer = spareWriter();
            encode_(piece);
        } else {
            std::unique_lock lock(mutex_);
            done_.wait(lock, [&] { return piece.done; });
        }
        if (piece.error) std::rethrow_exception(piece.error);
        return piece;
    }

    // Piece `i` written out by the caller: its memory goes, and a worker may
    // start another.
    void release(size_t i) {
        pieces_[i].refs = {};
        {
            std::lock_guard lock(mutex_);
            spare_.push_back(std::move(pieces_[i].writer));
            ++finished_;
        }
        more_.notify_all();
    }

    // Piece `i`, taken and placed, to be written by a waiting worker; while
    // none waits that is not already given a piece to write (or without
    // workers) it is written here.
    void hand(size_t i) {
        if (threaded_) {
            std::unique_lock lock(mutex_);
            ++writing_;
            if (waiting_ > toWrite_.size()) {
                toWrite_.push_back(i);
                lock.unlock();
                more_.notify_all();
                return;
            }
            writtenByCaller.fetch_add(1, std::memory_order_relaxed);
        }
        writeHanded(i);
    }

    // Waits until every piece handed is written. False when one could not
    // be; what a write threw is thrown here.
    bool finishWrites() {
        std::unique_lock lock(mutex_);
        done_.wait(lock, [&] { return writing_ == 0; });
        if (writeError_) std::rethrow_exception(writeError_);
        return !writeFailed_;
    }

private:
    std::unique_ptr<bplist::PieceWriter> spareWriter() {
        if (spare_.empty()) return nullptr;
        std::unique_ptr<bplist::PieceWriter> writer = std::move(spare_.back());
        spare_.pop_back();
        return writer;
    }

    // Writes piece `i` and lets its memory go; called without the lock.
    void writeHanded(size_t i) {
        TreePiece& piece = pieces_[i];
        bool written = false;
        std::exception_ptr error;
        try {
            written = write_(piece);
        } catch (...) {
            error = std::current_exception();
        }
        piece.refs = {};
        piece.place = {};
        {
            std::lock_guard lock(mutex_);
            if (!written) writeFailed_ = true;
            if (error && !writeError_) writeError_ = error;
            spare_.push_back(std::move(piece.writer));
            ++finished_;
            if (threaded_) --writing_;
        }
        more_.notify_all();
        done_.notify_all();
    }

    void work() {
        std::unique_lock lock(mutex_);
        for (;;) {
            ++waiting_;
            more_.wait(lock, [&] {
                return stopping_ || !toWrite_.empty() || finished_ == pieces_.size() ||
                       (next_ < pieces_.size() && next_ < finished_ + window_);
            });
            --waiting_;
            if (stopping_ || finished_ == pieces_.size()) return;
            // A written piece frees its memory for the next one: writing first.
            if (!toWrite_.empty()) {
                size_t i = toWrite_.front();
                toWrite_.pop_front();
                lock.unlock();
                writeHanded(i);
                lock.lock();
                continue;
            }
            TreePiece& piece = pieces_[next_++];
            piece.writer = spareWriter();
            lock.unlock();
            try {
                encode_(piece);
            } catch (...) {
                piece.error = std::current_exception();
            }
            lock.lock();
            piece.done = true;
            done_.notify_all();
        }
    }

    std::vector<TreePiece>& pieces_;
    std::function<void(TreePiece&)> encode_;
    std::function<bool(TreePiece&)> write_;
    size_t window_;
    std::vector<std::unique_ptr<bplist::PieceWriter>> spare_;
    std::mutex mutex_;
    std::condition_variable more_, done_;
    // Pieces handed out to encode, and those whose writer came back.
    size_t next_ = 0, finished_ = 0;
    std::deque<size_t> toWrite_;
    size_t writing_ = 0;  // handed and not written yet
    size_t waiting_ = 0;  // workers waiting for work
    bool writeFailed_ = false;
    std::exception_ptr writeError_;
    bool stopping_ = false;
    bool threaded_ = false;
    std::optional<HelperThreads> workers_;  // last: its threads start once the rest is made
};

// The pieces of a tree and the threads that encode and write them.
struct TreePieces {
    std::vector<TreePiece> pieces;
    std::optional<PieceWorkers> workers;  // after the pieces: ends first
};

// A tree's subtree sizes, found by the counting pass of an encoding and used
// again by the writing pass, and its pieces once written: letting their
// memory go (megabytes of mapped buffers) and ending their threads takes a
// few milliseconds, which the rest of the document need not wait for, while
// the disk still writes the pieces back. They go with the shape, once the
// document is written.
struct TreeShape {
    const DirectoryNode* root = nullptr;
    SubtreeSizes sizes;
    std::unique_ptr<TreePieces> written;
};

// Encodes records into a document's writer (bplist::Writer), or the nodes of
// a tree piece into a piece writer (bplist::PieceWriter).
template <class W>
class Encoder {
public:
    Encoder(W& w, const SnapshotEncoding& encoding, TreeShape& shape)
        : w_(w), encoding_(encoding), shape_(shape) {}

    ObjectRef envelope(const SnapshotEnvelope& e) { return record(e); }

private:
    ObjectRef value(const std::string& s) { return w_.string(s); }
    ObjectRef value(const NodeText& s) { return w_.string(s); }
    ObjectRef value(int64_t v) { return w_.integer(v); }
    ObjectRef value(uint64_t v) { return w_.unsignedInteger(v); }
    ObjectRef value(bool v) { return w_.boolean(v); }
    ObjectRef value(Date d) { return w_.date(d); }
    ObjectRef value(CategoryColor c) { return w_.string(rawValue(c)); }
    ObjectRef value(const FileURL& u) { return record(StoredURL{u.absoluteString()}); }

    ObjectRef value(const NodePtr& tree) {
        static const DirectoryNode emptyRoot = [] {
            DirectoryNode n;
            n.id.assign(1, '/');
            n.name = n.id;
            return n;
        }();
        const DirectoryNode& root = tree ? *tree : emptyRoot;
        if (encoding_.pieceNodes == 0) return this->tree(root);
        if (shape_.root != &root) {
            shape_.root = &root;
            shape_.sizes = subtreeSizes(root, encoding_.pieceNodes, threadsFor(encoding_));
        }
        const bool cut = shape_.sizes.total > 2 * encoding_.pieceNodes;
        if (!w_.isCounting()) return cut ? treeInPieces(root, shape_.sizes) : this->tree(root);
        // Counts for treeInPieces too: every key first. A large tree is not
        // walked again to be counted: a node makes at most one object for
        // each field and its dictionary.
        makeNodeKeys();
        if (!cut) return this->tree(root);
        return w_.countMore(uint64_t{shape_.sizes.total} * (fieldCount<DirectoryNode> + 1));
    }

    ObjectRef value(const SizeIndex& index) {
        std::vector<ObjectRef> keys, values;
        keys.reserve(index.size());
        values.reserve(index.size());
        for (const auto& [path, bytes] : index) {
            keys.push_back(value(path));
            values.push_back(value(bytes));
        }
        return w_.dict(keys, values);
    }

    template <class T>
    ObjectRef value(const std::vector<T>& items) {
        std::vector<ObjectRef> refs;
        refs.reserve(items.size());
        for (const T& item : items) refs.push_back(value(item));
        return w_.array(refs);
    }

    template <StoredRecord R>
    ObjectRef value(const R& r) {
        return record(r);
    }

    template <class R>
    ObjectRef record(const R& r) {
        return dict<R>(values(r));
    }

    // The field values in field order; a node's children are left to the tree.
    template <class R>
    ValueRefs<R> values(const R& r) {
        ValueRefs<R> refs;
        forEachField<R>([&](const auto& f, size_t i) {
            const auto& member = r.*(f.member);
            using M = std::remove_cvref_t<decltype(member)>;
            if constexpr (isChildList<M>) {
            } else if constexpr (isOptional<M>) {
                if (member) refs[i] = value(*member);
            } else if constexpr (std::is_same_v<M, bool>) {
                if (member || !f.onlyWhenTrue) refs[i] = value(member);
            } else {
                refs[i] = value(member);
            }
        });
        return refs;
    }

    template <class R>
    ObjectRef dict(const ValueRefs<R>& refs) {
        static constexpr auto names = fieldKeys<R>();
        auto& keyRefs = keyRefs_.template get<R>().refs;
        std::array<ObjectRef, fieldCount<R>> keys, values;
        size_t n = 0;
        for (size_t i = 0; i < refs.size(); ++i) {
            if (!refs[i]) continue;
            if (keyRefs[i] == bplist::noObject) keyRefs[i] = w_.string(names[i]);
            keys[n] = keyRefs[i];
            values[n++] = *refs[i];
        }
        return w_.dict(std::span(keys).first(n), std::span(values).first(n));
    }

    // A node whose own fields are written and whose children's references
    // wait, from `firstChild` on, on a shared list.
    struct Pending {
        ValueRefs<DirectoryNode> refs;
        size_t firstChild;
    };

    // The node's children's array (when it has a list) and its dictionary,
    // which takes the children's place on the list.
    void finishNode(const DirectoryNode& node, Pending& pending, std::vector<ObjectRef>& done) {
        if (node.children) {
            pending.refs[childrenField] = w_.array(std::span(done).subspan(pending.firstChild));
            done.resize(pending.firstChild);
        }
        done.push_back(dict<DirectoryNode>(pending.refs));
    }

    // Post-order over an explicit stack, so that the depth of the tree never
    // becomes the depth of the call stack. A node's own fields are written
    // when it is reached, its children's array and its dictionary after them.
    ObjectRef tree(const DirectoryNode& root) {
        struct Frame {
            const DirectoryNode* node;
            Pending pending;
            size_t next = 0;
        };
        std::vector<Frame> stack;
        std::vector<ObjectRef> done;
        stack.push_back({&root, {values(root), 0}});
        while (!stack.empty()) {
            Frame& top = stack.back();
            const auto& children = top.node->children;
            if (children && top.next < children->size()) {
                if (top.next == 0) prefetchChildren(*children);
                if (top.next + textsAhead < children->size()) prefetchTexts(*(*children)[top.next + textsAhead]);
                const DirectoryNode& child = *(*children)[top.next++];
                stack.push_back({&child, {values(child), done.size()}});
                continue;
            }
            finishNode(*top.node, top.pending, done);
            stack.pop_back();
        }
        return done.back();
    }

    void makeNodeKeys() {
        static constexpr auto names = fieldKeys<DirectoryNode>();
        auto& keyRefs = keyRefs_.template get<DirectoryNode>().refs;
        for (size_t i = 0; i < names.size(); ++i)
            if (keyRefs[i] == bplist::noObject) keyRefs[i] = w_.string(names[i]);
    }

    // The same objects as tree(), but the runs of small subtrees are encoded
    // on other threads, each by a writer of its own, and written out in
    // their place. Every key of a node is made first, so that the pieces
    // refer to the same keys.
    ObjectRef treeInPieces(const DirectoryNode& root, const SubtreeSizes& sizes) {
        makeNodeKeys();
        auto work = std::make_unique<TreePieces>();
        std::vector<TreePiece>& pieces = work->pieces;
        size_t pieceNodes = encoding_.pieceNodes;
        walkAbovePieces(
            root, sizes, pieceNodes, [](const DirectoryNode&) {},
            [&](std::span<const NodePtr> roots, size_t nodes) {
                TreePiece& piece = pieces.emplace_back();
                piece.roots = roots;
                piece.nodes = nodes;
            }, [] {});

        bplist::PieceWriter::Start start{w_.objectCount(), w_.refSize(), w_.maxObjects()};
        const bool placed = w_.writesAtOffsets();
        KeyRefs<DirectoryNode> keys = keyRefs_.template get<DirectoryNode>();
        PieceWorkers& workers = work->workers.emplace(pieces, threadsFor(encoding_), [&](TreePiece& piece) {
            // A cache of a few hundred kilobytes, within the core's own cache,
            // finds most repeated values of neighbouring nodes.
            bplist::PieceWriter::Start own = start;
            own.expectedObjects = piece.nodes / 2;
            // A node's dictionary and its children's array, for the largest
            // piece: the writer serves every piece with the same memory.
            own.expectedContainers = encoding_.pieceNodes * 2;
            if (piece.writer)
                piece.writer->restart(own);
            else
                piece.writer = std::make_unique<bplist::PieceWriter>(own);
            Encoder<bplist::PieceWriter> encoder(*piece.writer, encoding_, shape_);
            encoder.keyRefs_.template get<DirectoryNode>() = keys;
            piece.refs.reserve(piece.roots.size());
            for (const NodePtr& r : piece.roots) piece.refs.push_back(encoder.tree(*r));
        }, [&](TreePiece& piece) { return w_.writePlaced(*piece.writer, piece.place); });

        std::vector<std::pair<const DirectoryNode*, Pending>> stack;
        std::vector<ObjectRef> done;
        size_t taken = 0;
        walkAbovePieces(
            root, sizes, pieceNodes,
            [&](const DirectoryNode& node) { stack.push_back({&node, {values(node), done.size()}}); },
            [&](std::span<const NodePtr>, size_t) {
                TreePiece& piece = workers.take(taken);
                if (placed) {
                    // Written by a worker while this thread goes on, or here while
                    // every worker is encoding.
                    piece.place = w_.place(*piece.writer, piece.refs);
                    done.insert(done.end(), piece.refs.begin(), piece.refs.end());
                    workers.hand(taken++);
                } else {
                    w_.append(*piece.writer, piece.refs);
                    done.insert(done.end(), piece.refs.begin(), piece.refs.end());
                    workers.release(taken++);
                }
            },
            [&] {
                finishNode(*stack.back().first, stack.back().second, done);
                stack.pop_back();
            });
        if (placed && !workers.finishWrites()) w_.placedFailed();
        // Every piece is encoded and written: the workers only wait to end.
        shape_.written = std::move(work);
        return done.back();
    }

    template <class>
    friend class Encoder;

    W& w_;
    const SnapshotEncoding& encoding_;
    TreeShape& shape_;
    PerRecord<KeyRefs, Records> keyRefs_;
};

}  // namespace

uint64_t subtreesCountedApart() { return countedApart.load(std::memory_order_relaxed); }
uint64_t handedPiecesWrittenByCaller() { return writtenByCaller.load(std::memory_order_relaxed); }

bool encodeSnapshotEnvelope(bplist::Sink& sink, const SnapshotEnvelope& envelope, const SnapshotEncoding& encoding) {
    TreeShape shape;
    return bplist::encodeDocument(
        sink, [&](bplist::Writer& w) { return Encoder<bplist::Writer>(w, encoding, shape).envelope(envelope); });
}

}  // namespace spanwell
