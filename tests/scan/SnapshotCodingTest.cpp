#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <functional>
#include <iterator>
#include <limits>

#include "platform/BinaryPlistReader.h"
#include "platform/BinaryPlistValue.h"
#include "platform/BinaryPlistWriter.h"
#include "scan/SnapshotCoding.h"
#include "support/CraftedSnapshots.h"
#include "support/OffsetSink.h"
#include "support/ScanRecordPrinters.h"
#include "support/TreeBuilders.h"
#include "support/TableRowName.h"
#include <thread>

using namespace spanwell;
using spanwell::testing::node;
namespace fx = spanwell::testing;
using bplist::ObjectRef;

namespace {

VolumeInfo volume(std::string path, std::string name) {
    VolumeInfo v;
    v.url = FileURL(std::move(path));
    v.name = std::move(name);
    v.total = 500'000'000'000;
    v.free = 120'000'000'000;
    v.format = "ext4";
    v.isInternal = true;
    v.isBoot = v.url.path == "/";
    return v;
}

// A scan with every list filled and every optional both present and absent.
ScanResult sampleScan() {
    ScanResult s;
    s.volume = volume("/", "Root");
    s.device = DeviceInfo{"Disk Model", 512'000'000'000, "NVMe", "Verified", true, "S123"};
    s.volumes = {s.volume, volume("/media/u/Backup \xC3\xA9", "Backup")};
    s.volumes[1].isReadOnly = true;
    s.categories = {{"Developer", 40'000, CategoryColor::indigo}, {"Other", 7, CategoryColor::gray}};
    s.tree = node("", "This Computer", 3000, 4, Date{1000.5},
                  std::vector<NodePtr>{
                      node("/home", "home", 2000, 3, std::nullopt,
                           std::vector<NodePtr>{node("/home/u", "u", 2000, 3, Date{-5.25}, std::vector<NodePtr>{}),
                                                node("/home/\xFF\xFEodd", "\xFF\xFEodd", 0, 0, std::nullopt,
                                                     std::nullopt)}),
                      node("/media/u/Backup", "Backup", 1000, 1, Date::distantPast(), std::nullopt)});
    s.largeFiles = {{FileURL("/home/u/disk.img"), 300'000'000, Date{7e8}, "Disk image"},
                    {FileURL("/home/u/new\nline.iso"), 250'000'000, Date::distantPast(), "ISO"}};
    s.temporaryItems = {{"Application caches", {FileURL("/home/u/.cache")}, 900, "Rebuilt as needed"},
                        {"Trash", {}, 0, "Permanently deleted"}};
    InstalledApp opened{FileURL("/home/u/Applications/Tool.AppImage"), "Tool", 80, 20, Date{6e8}, 1, "2.1"};
    InstalledApp never{FileURL("/home/u/Applications/Old"), "Old", 10, 0, std::nullopt, 0, ""};
    InstalledApp unknown{FileURL("/home/u/Applications/Daily"), "Daily", 10, 0, std::nullopt, 0, "", true};
    s.apps = {opened, never, unknown};
    s.loginItems = {{"tool.desktop", FileURL("/home/u/.config/autostart/tool.desktop"), true, true, false, "Tool"},
                    {"plain.desktop", FileURL("/etc/xdg/autostart/plain.desktop"), true, false, true}};
    s.snapshots = {{"snap-1", Date{7.5e8}}};
    s.trashBytes = 4096;
    s.scannedAt = Date{7.6e8};
    s.unreadableDirectories = 3;
    s.measuredBytes = 2000;
    s.sizeIndex = {{"/", 2000}, {"/home/u/.cache", 900}};
    s.fsEventsSinceId = (uint64_t{1} << 63) + 5;
    s.volumeRoots = {{"/", "Root", 380'000'000'000, 2000}, {"/media/u/Backup", "Backup", 1, 1000}};
    s.fullScannedAt = Date{7.59e8};
    s.hardLinks = {{{2049, 77, "/home/u/linked"}, {2049, 78, "/home/u/other link"}}};
    return s;
}

std::vector<uint8_t> encode(const ScanResult& scan, int64_t version = 6) {
    bplist::MemorySink sink;
    EXPECT_TRUE(encodeSnapshotEnvelope(sink, SnapshotEnvelope{version, scan}));
    return sink.bytes;
}

std::vector<uint8_t> encodeWith(const ScanResult& scan, const SnapshotEncoding& encoding) {
    bplist::MemorySink sink;
    EXPECT_TRUE(encodeSnapshotEnvelope(sink, SnapshotEnvelope{6, scan}, encoding));
    return sink.bytes;
}

// Folders of files in a few levels, with names of every kind (ASCII, accented,
// bytes that are not UTF-8, long ones that are never shared), each folder's
// small items folded into a group, empty and absent child lists, dates
// present and absent, and a chain of `chainDepth` folders below the last one.
NodePtr mixedTree(int folders, int filesEach, size_t chainDepth) {
    const std::string names[] = {"notes", "r\xC3\xA9sum\xC3\xA9", "\xFF\xFEodd", std::string(70, 'L'), "notes"};
    std::vector<NodePtr> top;
    for (int f = 0; f < folders; ++f) {
        std::string folder = "/t/" + names[f % 5] + "-" + std::to_string(f);
        std::vector<NodePtr> items;
        for (int i = 0; i < filesEach; ++i) {
            std::string name = names[(f + i) % 5];
            std::optional<Date> modified;
            if (i % 3 != 0) modified = Date{1e8 + i};
            std::optional<std::vector<NodePtr>> children;
            if (i % 4 == 1) children.emplace();
            items.push_back(node(folder + "/" + name, name, i * 100, 1, modified, std::move(children)));
        }
        items.push_back(node(folder + "/\u200B" + std::to_string(f), "Smaller items", 7, 3, std::nullopt,
                             std::vector<NodePtr>{}));
        top.push_back(node(folder, names[f % 5], f, filesEach, Date{2e8}, std::move(items)));
    }
    if (chainDepth > 0)
        top.push_back(fx::chain(chainDepth, [](size_t level) { return "/t" + fx::nestedPath(level); }, 5));
    return node("/t", "t", 1, 2, std::nullopt, std::move(top));
}

// The same tree with each node's file count the number of its leaves below
// it (or 1 for a leaf), as a walk counts them.
NodePtr withCountedFiles(const NodePtr& tree) {
    auto copy = std::make_shared<DirectoryNode>(*tree);
    copy->fileCount = copy->children ? 0 : 1;
    if (copy->children)
        for (NodePtr& child : *copy->children) {
            child = withCountedFiles(child);
            copy->fileCount += child->fileCount;
        }
    return copy;
}

// Two scans alike: every record compared whole, so that a field added later
// is compared too, and the trees node by node.
void expectSameScan(const ScanResult& a, const ScanResult& b) {
    ASSERT_TRUE(a.tree && b.tree);
    EXPECT_TRUE(*a.tree == *b.tree);
    ScanResult aWithoutTree = a, bWithoutTree = b;
    aWithoutTree.tree = bWithoutTree.tree = nullptr;
    EXPECT_EQ(aWithoutTree, bWithoutTree) << "differing: " << differingFields(aWithoutTree, bWithoutTree);
}

// Changes a value so that it differs from what it was.
void change(int64_t& v) { ++v; }
void change(uint64_t& v) { ++v; }
void change(bool& v) { v = !v; }
void change(Date& d) { d.seconds += 1; }
void change(std::string& text) { text += "x"; }
void change(CategoryColor& c) { c = c == CategoryColor::gray ? CategoryColor::pink : CategoryColor::gray; }
void change(FileURL& url) { url.path += "x"; }
void change(NodePtr& tree) { tree = node("/other", "other", 1, 1, std::nullopt, std::nullopt); }
void change(SizeIndex& index) { index["/changed"] = 1; }
template <class T>
void change(std::optional<T>& v) {
    if (v)
        v.reset();
    else
        v.emplace();
}
template <class T>
void change(std::vector<T>& items) {
    items.emplace_back();
}

template <class T>
inline constexpr bool isList = false;
template <class T, class A>
inline constexpr bool isList<std::vector<T, A>> = true;

// Calls check(where, changed) with copies of `value`, each changed in one
// place: itself, and every field of every record within it (the first item
// of a list, the value of an optional that holds one).
template <class T, class Check>
void eachChange(const T& value, const std::string& where, const Check& check) {
    if constexpr (snapshot::StoredRecord<T>) {
        snapshot::forEachField<T>([&](const auto& f, size_t) {
            eachChange(value.*(f.member), where + "." + std::string(f.key), [&](const std::string& at, const auto& v) {
                T copy = value;
                copy.*(f.member) = v;
                check(at, copy);
            });
        });
    } else {
        T changed = value;
        change(changed);
        check(where, changed);
        if constexpr (requires { value.has_value(); }) {
            if (value)
                eachChange(*value, where, [&](const std::string& at, const auto& v) { check(at, T(v)); });
        } else if constexpr (isList<T>) {
            if (!value.empty())
                eachChange(value.front(), where + "[0]", [&](const std::string& at, const auto& v) {
                    T copy = value;
                    copy.front() = v;
                    check(at, copy);
                });
        }
    }
}

// The failures that `expect` reports, caught rather than reported.
template <class Expect>
size_t failuresOf(const Expect& expect) {
    ::testing::TestPartResultArray failures;
    {
        ::testing::ScopedFakeTestPartResultReporter catching(
            ::testing::ScopedFakeTestPartResultReporter::INTERCEPT_ONLY_CURRENT_THREAD, &failures);
        expect();
    }
    return static_cast<size_t>(failures.size());
}

// The envelope as a value tree, for edits that a writer of ours would never make.
bplist::Value asValue(const std::vector<uint8_t>& bytes) {
    auto reader = bplist::Reader::open(bytes);
    EXPECT_TRUE(reader);
    auto value = reader->value(reader->top(), bplist::ValueLimits{4096, uint64_t{1} << 30});
    EXPECT_TRUE(value);
    return *value;
}

std::vector<uint8_t> fromValue(const bplist::Value& value) {
    bplist::MemorySink sink;
    EXPECT_TRUE(bplist::encodeDocument(sink, [&](bplist::Writer& w) { return bplist::write(w, value); }));
    return sink.bytes;
}

bplist::Value* entry(bplist::Value& dict, std::string_view key) {
    auto* entries = std::get_if<bplist::Value::Dict>(&dict.v);
    if (!entries) return nullptr;
    for (auto& e : *entries)
        if (e.key == key) return &e.value;
    return nullptr;
}

void removeEntry(bplist::Value& dict, std::string_view key) {
    auto& entries = std::get<bplist::Value::Dict>(dict.v);
    std::erase_if(entries, [&](const bplist::DictEntry& e) { return e.key == key; });
}

}  // namespace

TEST(SnapshotCoding, EveryRecordRoundTrips) {
    ScanResult scan = sampleScan();
    auto decoded = decodeSnapshotEnvelope(encode(scan));
    ASSERT_TRUE(decoded);
    EXPECT_EQ(decoded->version, 6);
    expectSameScan(scan, decoded->scan);
    // An absent child list and an empty one stay apart.
    const auto& home = (*decoded->scan.tree->children)[0];
    EXPECT_TRUE((*home->children)[0]->children.has_value());
    EXPECT_TRUE((*home->children)[0]->children->empty());
    EXPECT_FALSE((*home->children)[1]->children.has_value());
}

// The comparison the tests here rely on sees a change in any field of any
// record of a scan.
TEST(SnapshotCoding, ScansCompareInEveryField) {
    const ScanResult scan = sampleScan();
    EXPECT_EQ(failuresOf([&] { expectSameScan(scan, scan); }), 0u);
    size_t places = 0;
    eachChange(scan, "scan", [&](const std::string& where, const ScanResult& changed) {
        ++places;
        EXPECT_GT(failuresOf([&] { expectSameScan(scan, changed); }), 0u) << where;
    });
    EXPECT_GT(places, snapshot::fieldCount<ScanResult>);
}

TEST(SnapshotCoding, EmptyScanRoundTrips) {
    ScanResult scan;
    scan.tree = node("/", "/", 0, 0, std::nullopt, std::vector<NodePtr>{});
    auto decoded = decodeSnapshotEnvelope(encode(scan));
    ASSERT_TRUE(decoded);
    expectSameScan(scan, decoded->scan);
}

TEST(SnapshotCoding, KeysAreWrittenInFieldOrderAndOptionalsLeftOut) {
    bplist::Value envelope = asValue(encode(sampleScan()));
    auto keys = [](const bplist::Value& dict) {
        std::vector<std::string> out;
        for (const auto& e : std::get<bplist::Value::Dict>(dict.v)) out.push_back(e.key);
        return out;
    };
    EXPECT_EQ(keys(envelope), (std::vector<std::string>{"version", "scan"}));
    bplist::Value& scan = *entry(envelope, "scan");
    EXPECT_EQ(keys(scan), (std::vector<std::string>{"volume", "device", "volumes", "categories", "tree",
                                                      "largeFiles", "temporaryItems", "apps", "loginItems",
                                                      "snapshots", "trashBytes", "scannedAt",
                                                      "unreadableDirectories", "measuredBytes", "sizeIndex",
                                                      "fsEventsSinceId", "volumeRoots", "fullScannedAt",
                                                      "hardLinks"}));
    const auto& apps = std::get<bplist::Value::Array>(entry(scan, "apps")->v);
    EXPECT_EQ(keys(apps[0]), (std::vector<std::string>{"url", "name", "bytes", "supportBytes", "lastOpened",
                                                        "backgroundAgents", "version"}));
    EXPECT_EQ(keys(apps[1]),
              (std::vector<std::string>{"url", "name", "bytes", "supportBytes", "backgroundAgents", "version"}));
    EXPECT_EQ(keys(apps[2]), (std::vector<std::string>{"url", "name", "bytes", "supportBytes", "backgroundAgents",
                                                        "version", "lastOpenedUnknown"}));
    bplist::Value& tree = *entry(scan, "tree");
    EXPECT_EQ(keys(tree), (std::vector<std::string>{"id", "name", "bytes", "fileCount", "modified", "children"}));
    const auto& top = std::get<bplist::Value::Array>(entry(tree, "children")->v);
    EXPECT_EQ(keys(top[0]), (std::vector<std::string>{"id", "name", "bytes", "fileCount", "children"}));
    EXPECT_EQ(keys(top[1]), (std::vector<std::string>{"id", "name", "bytes", "fileCount", "modified"}));
    auto& url = *entry(*entry(scan, "volume"), "url");
    EXPECT_EQ(keys(url), (std::vector<std::string>{"relative"}));
    EXPECT_EQ(*std::get_if<std::string>(&entry(url, "relative")->v), "file:///");
}

TEST(SnapshotCoding, StrictDecodeRejectsDamagedRecords) {
    struct Case {
        const char* what;
        std::function<void(bplist::Value&)> damage;
    } cases[] = {
        {"scan without fullScannedAt", [](bplist::Value& e) { removeEntry(*entry(e, "scan"), "fullScannedAt"); }},
        {"scan without sizeIndex", [](bplist::Value& e) { removeEntry(*entry(e, "scan"), "sizeIndex"); }},
        {"envelope without version", [](bplist::Value& e) { removeEntry(e, "version"); }},
        {"version as text", [](bplist::Value& e) { entry(e, "version")->v = std::string("6"); }},
        {"trashBytes as real", [](bplist::Value& e) { entry(*entry(e, "scan"), "trashBytes")->v = 4096.0; }},
        {"scannedAt as number", [](bplist::Value& e) { entry(*entry(e, "scan"), "scannedAt")->v = int64_t{5}; }},
        {"negative fsEventsSinceId",
         [](bplist::Value& e) { entry(*entry(e, "scan"), "fsEventsSinceId")->v = int64_t{-1}; }},
        {"colour that names no case",
         [](bplist::Value& e) {
             auto& cats = std::get<bplist::Value::Array>(entry(*entry(e, "scan"), "categories")->v);
             entry(cats[0], "colorName")->v = std::string("magenta");
         }},
        {"node without fileCount", [](bplist::Value& e) { removeEntry(*entry(*entry(e, "scan"), "tree"), "fileCount"); }},
        {"node children not an array",
         [](bplist::Value& e) { entry(*entry(*entry(e, "scan"), "tree"), "children")->v = std::string("x"); }},
        {"url that is not a file url",
         [](bplist::Value& e) {
             entry(*entry(*entry(*entry(e, "scan"), "volume"), "url"), "relative")->v = std::string("http://x/");
         }},
        {"flag as integer",
         [](bplist::Value& e) { entry(*entry(*entry(e, "scan"), "device"), "isSSD")->v = int64_t{1}; }},
        {"scan as array", [](bplist::Value& e) { entry(e, "scan")->v = bplist::Value::Array{}; }},
    };
    std::vector<uint8_t> good = encode(sampleScan());
    for (const auto& c : cases) {
        SCOPED_TRACE(::spanwell::testing::tableRowName(c, cases));
        bplist::Value envelope = asValue(good);
        c.damage(envelope);
        EXPECT_FALSE(decodeSnapshotEnvelope(fromValue(envelope))) << c.what;
    }
}

TEST(SnapshotCoding, OptionalKeysMayBeMissingAndUnknownKeysAreIgnored) {
    bplist::Value envelope = asValue(encode(sampleScan()));
    bplist::Value& scan = *entry(envelope, "scan");
    auto& apps = std::get<bplist::Value::Array>(entry(scan, "apps")->v);
    removeEntry(apps[0], "lastOpened");
    std::get<bplist::Value::Dict>(scan.v).push_back({"addedLater", bplist::Value{std::string("ignored")}});
    auto decoded = decodeSnapshotEnvelope(fromValue(envelope));
    ASSERT_TRUE(decoded);
    EXPECT_FALSE(decoded->scan.apps[0].lastOpened.has_value());
}

TEST(SnapshotCoding, DeepTreesNeitherRecurseNorFail) {
    // A chain far deeper than any call stack would allow per level.
    NodePtr chain = node("/d", "d", 1, 1, std::nullopt, std::nullopt);
    for (int i = 0; i < 200'000; ++i)
        chain = node("/d", "d", 1, 1, std::nullopt, std::vector<NodePtr>{chain});
    ScanResult scan;
    scan.tree = chain;
    std::optional<SnapshotEnvelope> decoded;
    std::thread([&] { decoded = decodeSnapshotEnvelope(encode(scan)); }).join();
    ASSERT_TRUE(decoded);
    EXPECT_TRUE(*decoded->scan.tree == *chain);
}

TEST(SnapshotCoding, CyclesAndExponentialSharingEndQuickly) {
    // Patch the root's child array of a good file: its second child becomes the
    // root itself (a cycle, which never ends) or the first child again (sharing,
    // which other writers produce and which reads as two equal subtrees).
    std::vector<uint8_t> good = encode(sampleScan());
    auto reader = bplist::Reader::open(good);
    ASSERT_TRUE(reader);
    ObjectRef scan = *reader->dict(reader->top())->find("scan");
    ObjectRef tree = *reader->dict(scan)->find("tree");
    ObjectRef children = *reader->dict(tree)->find("children");
    ASSERT_EQ(reader->array(children)->size(), 2u);
    ObjectRef first = reader->array(children)->at(0);

    std::vector<uint8_t> cyclic = good;
    fx::patchArrayElement(cyclic, children, 1, tree);
    EXPECT_FALSE(decodeSnapshotEnvelope(cyclic));
    std::vector<uint8_t> shared = good;
    fx::patchArrayElement(shared, children, 1, first);
    auto decoded = decodeSnapshotEnvelope(shared);
    ASSERT_TRUE(decoded);
    const auto& nodes = *decoded->scan.tree->children;
    EXPECT_TRUE(*nodes[0] == *nodes[1]);
}

TEST(SnapshotCoding, ExponentialSharingIsRefused) {
    // Forty nested arrays, each holding the one below twice, would expand to
    // 2^40 elements; as a size index or a child list it must fail at once.
    bplist::Value envelope = asValue(encode(sampleScan()));
    bplist::MemorySink out;
    ASSERT_TRUE(bplist::encodeDocument(out, [&](bplist::Writer& writer) {
        ObjectRef bomb = writer.array(std::vector<ObjectRef>{});
        for (int i = 0; i < 40; ++i) bomb = writer.array(std::array{bomb, bomb});
        std::vector<ObjectRef> keys, values;
        for (const auto& e : std::get<bplist::Value::Dict>(entry(envelope, "scan")->v)) {
            keys.push_back(writer.string(e.key));
            values.push_back(e.key == "volumes" ? bomb : bplist::write(writer, e.value));
        }
        ObjectRef scan = writer.dict(keys, values);
        return writer.dict(std::array{writer.string("version"), writer.string("scan")},
                           std::array{writer.integer(6), scan});
    }));
    EXPECT_FALSE(decodeSnapshotEnvelope(out.bytes));
}

TEST(SnapshotCoding, ALargeTreeTellsInFileOrderWhatItHasMovedPast) {
    // 300,000 nodes make a file of some 25 MB, well beyond the window within
    // which the writer shares values.
    std::vector<NodePtr> folders;
    for (int f = 0; f < 300; ++f) {
        std::vector<NodePtr> files;
        std::string folder = "/data/folder-" + std::to_string(f);
        for (int i = 0; i < 1000; ++i)
            files.push_back(node(folder + "/file-" + std::to_string(i), "file-" + std::to_string(i), i, 1,
                                 Date{1e8 + f * 1000 + i}, std::nullopt));
        folders.push_back(node(folder, "folder-" + std::to_string(f), 0, 1000, std::nullopt, std::move(files)));
    }
    ScanResult scan;
    scan.tree = node("/data", "data", 0, 300'000, std::nullopt, std::move(folders));
    std::vector<uint8_t> bytes = encode(scan);
    const uint64_t tableOffset = fx::offsetTableStart(bytes);

    std::vector<std::pair<uint64_t, uint64_t>> objects, table;
    SnapshotDecoding decoding;
    decoding.movedPast = [&](uint64_t begin, uint64_t end) {
        (begin < tableOffset ? objects : table).emplace_back(begin, end);
    };
    auto decoded = decodeSnapshotEnvelope(bytes, &decoding);
    ASSERT_TRUE(decoded);
    EXPECT_TRUE(*decoded->scan.tree == *scan.tree);
    // Each part is told of in one run of adjacent ranges, from its start on
    // (the offset table of this tree is too small to be told of at all).
    ASSERT_FALSE(objects.empty());
    auto expectRun = [](const std::vector<std::pair<uint64_t, uint64_t>>& ranges, uint64_t start, uint64_t limit) {
        if (!ranges.empty()) {
            EXPECT_EQ(ranges.front().first, start);
        }
        for (size_t i = 0; i < ranges.size(); ++i) {
            EXPECT_LT(ranges[i].first, ranges[i].second);
            EXPECT_LE(ranges[i].second, limit);
            if (i > 0) {
                EXPECT_EQ(ranges[i].first, ranges[i - 1].second);
            }
        }
    };
    expectRun(objects, 0, tableOffset);
    expectRun(table, tableOffset, bytes.size());
    // The last part of the tree, and the records after it, are never passed.
    EXPECT_LT(objects.back().second, tableOffset - (uint64_t{1} << 20));
}

// Which file a large file or an application was, when the scan knew it, is
// kept under keys of its own; without them the record reads as before.
TEST(SnapshotCoding, WhichFileAnEntryWasIsKeptWhenKnown) {
    ScanResult scan = ScanResult::empty();
    LargeFile known{FileURL("/home/u/a.iso"), 300'000'000, Date{10}, "ISO"};
    known.device = 2049;
    known.inode = std::numeric_limits<uint64_t>::max();
    known.modified = Date{12.000000125};
    InstalledApp app{FileURL("/home/u/Applications/Tool.AppImage"), "Tool", 100, 0, std::nullopt, 0};
    app.device = 2049;
    app.inode = 77;
    app.isFolder = false;
    scan.largeFiles = {known, {FileURL("/home/u/b.iso"), 200'000'000, Date{10}, "ISO"}};
    scan.apps = {app};
    auto decoded = decodeSnapshotEnvelope(encode(scan));
    ASSERT_TRUE(decoded);
    expectSameScan(scan, decoded->scan);
    EXPECT_FALSE(decoded->scan.largeFiles[1].device || decoded->scan.largeFiles[1].inode ||
                 decoded->scan.largeFiles[1].modified);
    const auto keys = [](const bplist::Value& dict) {
        std::vector<std::string> out;
        for (const auto& e : std::get<bplist::Value::Dict>(dict.v)) out.push_back(e.key);
        return out;
    };
    bplist::Value envelope = asValue(encode(scan));
    const auto& files = std::get<bplist::Value::Array>(entry(*entry(envelope, "scan"), "largeFiles")->v);
    EXPECT_EQ(keys(files[0]),
              (std::vector<std::string>{"url", "bytes", "lastAccess", "kind", "device", "inode", "modified"}));
    EXPECT_EQ(keys(files[1]), (std::vector<std::string>{"url", "bytes", "lastAccess", "kind"}));
}

TEST(SnapshotCoding, AFileWrittenByAnEarlierVersionStillReads) {
    // Written before the field lists, the sharing window and the node blocks.
    std::ifstream in(std::string(SPANWELL_SOURCE_DIR) + "/tests/fuzz/seeds/snapshot_decode_fuzz/full.plist",
                     std::ios::binary);
    std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    ASSERT_FALSE(bytes.empty());
    auto decoded = decodeSnapshotEnvelope(bytes);
    ASSERT_TRUE(decoded);
    EXPECT_EQ(decoded->version, 6);
    const ScanResult& scan = decoded->scan;
    ScanResult expected;
    const VolumeInfo root{FileURL("/"), "Root", 10, 4, "ext4", true, true, false};
    expected.volume = root;
    expected.device = DeviceInfo{"M", 1'099'511'627'776, "SATA", "Verified", false, ""};
    expected.volumes = {root};
    expected.categories = {{"Photos", 3, CategoryColor::pink}};
    expected.tree =
        node("", "Computer", 10, 4, Date{-63158400.0},  // 1999-01-01
             std::vector<NodePtr>{node("/x", "x", 5, 2, std::nullopt,
                                       std::vector<NodePtr>{node("/x/\xC3\xA9", "\xC3\xA9", 5, 2, std::nullopt, std::nullopt)}),
                                  node("/y", "y", 5, 2, std::nullopt, std::vector<NodePtr>{})});
    expected.largeFiles = {{FileURL("/x/big file"), 300'000'000, Date{-978307200.0}, "MOV"}};  // 1970-01-01
    expected.temporaryItems = {{"Trash", {FileURL("/t")}, 1, "c"}};
    // Which file or folder an application was is not known to such a file.
    expected.apps = {{FileURL("/opt/App"), "App", 1, 2, Date{599529600.0}, 0, ""}};  // 2020-01-01
    expected.loginItems = {{"l", FileURL("/l"), true, false, true}};
    expected.snapshots = {{"s", Date{725760000.0}}};  // 2024-01-01
    expected.scannedAt = Date{731332800.0};           // 2024-03-05 12:00
    expected.unreadableDirectories = 1;
    expected.measuredBytes = 5;
    expected.sizeIndex = {{"/", 5}, {"/x", 5}};
    expected.fsEventsSinceId = UINT64_MAX;
    expected.volumeRoots = {{"/", "Root", 6, 5}};
    expected.fullScannedAt = Date{731329200.0};  // 2024-03-05 11:00
    expectSameScan(scan, expected);
    // And what this version writes of it reads back the same.
    auto again = decodeSnapshotEnvelope(encode(scan));
    ASSERT_TRUE(again);
    expectSameScan(scan, again->scan);
}

// A tree cut into pieces of a few nodes (down to single nodes) reads back
// as it was and as the tree encoded whole; how many threads encode the
// pieces never changes the bytes, nor how the nodes are shared out to be
// counted: by the file counts of the tree's first nodes (a root that claims
// many files shares out its children), or those of folders several levels
// down, more of them than are shared out one by one.
TEST(SnapshotCoding, ATreeEncodedInPiecesReadsBackEqual) {
    std::vector<NodePtr> several;
    for (int i = 0; i < 8; ++i) several.push_back(mixedTree(20 + 5 * i, 12, i == 3 ? 40 : 0));
    const struct Case {
        const char* name;
        NodePtr tree;
    } cases[] = {
        // Two folders of one child each above the first with many.
        {"few files at the root",
         node("/", "/", 1, 2, std::nullopt,
              std::vector<NodePtr>{node("/a", "a", 1, 2, Date{9e8}, std::vector<NodePtr>{mixedTree(40, 12, 300)})})},
        {"many files at the root",
         node("/", "/", 1, 1'000'000, std::nullopt,
              std::vector<NodePtr>{node("/a", "a", 1, 2, Date{9e8}, std::vector<NodePtr>{mixedTree(40, 12, 300)})})},
        {"files counted",
         withCountedFiles(node("/", "/", 1, 0, std::nullopt,
                               std::vector<NodePtr>{node("/a", "a", 1, 0, Date{9e8}, several),
                                                    node("/b", "b", 1, 0, Date{9e8}, std::nullopt)}))},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScanResult scan = sampleScan();
        scan.tree = c.tree;
        std::vector<uint8_t> whole = encodeWith(scan, {.pieceNodes = 0});
        auto wholeDecoded = decodeSnapshotEnvelope(whole);
        ASSERT_TRUE(wholeDecoded);
        expectSameScan(scan, wholeDecoded->scan);
        for (size_t pieceNodes : {1, 3, 8, 50, 200}) {
            SCOPED_TRACE(pieceNodes);
            std::vector<uint8_t> one = encodeWith(scan, {.pieceNodes = pieceNodes, .threads = 1});
            std::vector<uint8_t> several = encodeWith(scan, {.pieceNodes = pieceNodes, .threads = 4});
            EXPECT_TRUE(one == several);
            // Written at their offsets, the pieces by the threads that encoded them.
            for (unsigned threads : {1u, 4u}) {
                fx::OffsetSink atOffsets;
                EXPECT_TRUE(encodeSnapshotEnvelope(atOffsets, SnapshotEnvelope{6, scan},
                                                   {.pieceNodes = pieceNodes, .threads = threads}));
                EXPECT_TRUE(atOffsets.bytes() == one) << threads;
                if (threads == 1) {
                    EXPECT_EQ(atOffsets.fromOtherThreads(), size_t{0});
                }
                EXPECT_FALSE(atOffsets.writtenInOrder());
            }
            EXPECT_FALSE(one == whole);  // cut: pieces share values only within themselves
            auto decoded = decodeSnapshotEnvelope(several);
            ASSERT_TRUE(decoded);
            EXPECT_EQ(decoded->version, 6);
            expectSameScan(scan, decoded->scan);
            expectSameScan(wholeDecoded->scan, decoded->scan);
        }
    }
}

namespace {

// A scan whose tree holds 32 folders of mixed trees, its file counts summed
// up: cut into many pieces of 200 nodes.
ScanResult scanOfManyFolders() {
    std::vector<NodePtr> folders;
    for (int i = 0; i < 32; ++i) folders.push_back(mixedTree(30 + i % 7, 12, i == 5 ? 60 : 0));
    ScanResult scan = sampleScan();
    scan.tree = withCountedFiles(node("/", "/", 1, 0, std::nullopt, std::move(folders)));
    return scan;
}

}  // namespace

// A tree whose subtrees are counted on several threads, some of them by the
// helpers (the caller starts at once and may take them all, the more often
// the busier the machine: tried until a helper took one), is cut as the same
// tree counted whole on one thread.
TEST(SnapshotCoding, SubtreesCountedByHelperThreadsCutTheTreeAsOneThreadDoes) {
    const ScanResult scan = scanOfManyFolders();
    const std::vector<uint8_t> one = encodeWith(scan, {.pieceNodes = 200, .threads = 1});
    const uint64_t before = subtreesCountedApart();
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    for (int attempt = 0; subtreesCountedApart() == before && std::chrono::steady_clock::now() < deadline; ++attempt)
        ASSERT_TRUE(encodeWith(scan, {.pieceNodes = 200, .threads = 4}) == one) << attempt;
    EXPECT_GT(subtreesCountedApart(), before);
    auto decoded = decodeSnapshotEnvelope(one);
    ASSERT_TRUE(decoded);
    expectSameScan(scan, decoded->scan);
}

// A piece placed to be written goes to a worker that waits for work, or,
// while every worker is encoding a piece, is written at once by the
// encoding's own thread; which one timing decides (tried until each has
// written one), never the bytes.
TEST(SnapshotCoding, PlacedPiecesAreWrittenByAWaitingWorkerOrByTheEncodingsThread) {
    const ScanResult scan = scanOfManyFolders();
    const std::vector<uint8_t> one = encodeWith(scan, {.pieceNodes = 200, .threads = 1});
    const uint64_t before = handedPiecesWrittenByCaller();
    bool byWorker = false;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    for (int attempt = 0;
         (!byWorker || handedPiecesWrittenByCaller() == before) && std::chrono::steady_clock::now() < deadline;
         ++attempt) {
        fx::OffsetSink atOffsets;
        ASSERT_TRUE(encodeSnapshotEnvelope(atOffsets, SnapshotEnvelope{6, scan}, {.pieceNodes = 200, .threads = 4}));
        ASSERT_TRUE(atOffsets.bytes() == one) << attempt;
        byWorker = byWorker || atOffsets.fromOtherThreads() > 0;
    }
    EXPECT_TRUE(byWorker);
    EXPECT_GT(handedPiecesWrittenByCaller(), before);
}

// A piece that could not be written fails the encoding, as a sink that fails
// in order does, also when a worker wrote it (tried until one did).
TEST(SnapshotCoding, APieceThatCouldNotBeWrittenFailsTheEncoding) {
    ScanResult scan = sampleScan();
    scan.tree = mixedTree(40, 12, 0);
    const SnapshotEncoding encoding{.pieceNodes = 8, .threads = 3};
    fx::OffsetSink accepting;
    EXPECT_TRUE(encodeSnapshotEnvelope(accepting, SnapshotEnvelope{6, scan}, encoding));
    bool refusedFromWorker = false;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    for (int attempt = 0; !refusedFromWorker && std::chrono::steady_clock::now() < deadline; ++attempt) {
        // Every piece from the middle of the file on.
        fx::OffsetSink refusing;
        refusing.refuseFrom = accepting.bytes().size() / 2;
        EXPECT_FALSE(encodeSnapshotEnvelope(refusing, SnapshotEnvelope{6, scan}, encoding)) << attempt;
        refusedFromWorker = refusing.refusedFromOtherThreads() > 0;
    }
    EXPECT_TRUE(refusedFromWorker);
}

// The references of a cut tree are sized for the whole document, also where
// the pieces' own numbers would have fitted in fewer bytes.
TEST(SnapshotCoding, ACutTreeSizesItsReferencesForTheWholeDocument) {
    struct Case {
        int leaves;
        uint8_t refSize;
    } cases[] = {{20, 1}, {80, 2}, {12'000, 4}};
    for (const auto& c : cases) {
        SCOPED_TRACE(::spanwell::testing::tableRowName(c, cases));
        std::vector<NodePtr> leaves;
        for (int i = 0; i < c.leaves; ++i)
            leaves.push_back(node("/l/" + std::to_string(i), std::to_string(i), i, 1, Date{3e8 + i}, std::nullopt));
        ScanResult scan;
        scan.tree = node("/l", "l", 0, c.leaves, std::nullopt, std::move(leaves));
        std::vector<uint8_t> bytes = encodeWith(scan, {.pieceNodes = 4, .threads = 3});
        EXPECT_EQ(bytes[bytes.size() - 25], c.refSize);
        auto decoded = decodeSnapshotEnvelope(bytes);
        ASSERT_TRUE(decoded);
        EXPECT_TRUE(*decoded->scan.tree == *scan.tree);
    }
}
