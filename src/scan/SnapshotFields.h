#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <vector>

#include "scan/ScanResult.h"
#include "scan/SnapshotEnvelope.h"

// The stored form of each record of "snapshot.plist": one list of fields per
// record, keys in the order they are written. The encoder and the decoder
// both walk these lists, so the two cannot drift apart.
namespace spanwell::snapshot {

template <class Record, class Member>
struct Field {
    std::string_view key;
    Member Record::*member;
    // A Boolean written only when true, and false when absent (a key added
    // after files without it were written).
    bool onlyWhenTrue = false;
};

template <class Record, class Member>
constexpr Field<Record, Member> field(std::string_view key, Member Record::*member) {
    return {key, member};
}

template <class Record>
constexpr Field<Record, bool> flagWhenTrue(std::string_view key, bool Record::*member) {
    return {key, member, true};
}

// A file URL is stored as {"relative": "file://…"}.
struct StoredURL {
    std::string relative;
};

template <class Record>
struct Fields;

template <>
struct Fields<SnapshotEnvelope> {
    static constexpr std::tuple list{field("version", &SnapshotEnvelope::version),
                                     field("scan", &SnapshotEnvelope::scan)};
};

template <>
struct Fields<ScanResult> {
    static constexpr std::tuple list{
        field("volume", &ScanResult::volume),
        field("device", &ScanResult::device),
        field("volumes", &ScanResult::volumes),
        field("categories", &ScanResult::categories),
        field("tree", &ScanResult::tree),
        field("largeFiles", &ScanResult::largeFiles),
        field("temporaryItems", &ScanResult::temporaryItems),
        field("apps", &ScanResult::apps),
        field("loginItems", &ScanResult::loginItems),
        field("snapshots", &ScanResult::snapshots),
        field("trashBytes", &ScanResult::trashBytes),
        field("scannedAt", &ScanResult::scannedAt),
        field("unreadableDirectories", &ScanResult::unreadableDirectories),
        field("measuredBytes", &ScanResult::measuredBytes),
        field("sizeIndex", &ScanResult::sizeIndex),
        field("fsEventsSinceId", &ScanResult::fsEventsSinceId),
        field("volumeRoots", &ScanResult::volumeRoots),
        field("fullScannedAt", &ScanResult::fullScannedAt),
        field("hardLinks", &ScanResult::hardLinks),
    };
};

// A node's children are written after the nodes below it, and read by the
// tree's own walk, never by recursion.
template <>
struct Fields<DirectoryNode> {
    static constexpr std::tuple list{
        field("id", &DirectoryNode::id),
        field("name", &DirectoryNode::name),
        field("bytes", &DirectoryNode::bytes),
        field("fileCount", &DirectoryNode::fileCount),
        field("modified", &DirectoryNode::modified),
        field("children", &DirectoryNode::children),
    };
};

template <>
struct Fields<StoredURL> {
    static constexpr std::tuple list{field("relative", &StoredURL::relative)};
};

template <>
struct Fields<VolumeInfo> {
    static constexpr std::tuple list{
        field("url", &VolumeInfo::url),       field("name", &VolumeInfo::name),
        field("total", &VolumeInfo::total),   field("free", &VolumeInfo::free),
        field("format", &VolumeInfo::format), field("isInternal", &VolumeInfo::isInternal),
        field("isBoot", &VolumeInfo::isBoot), field("isReadOnly", &VolumeInfo::isReadOnly),
    };
};

template <>
struct Fields<DeviceInfo> {
    static constexpr std::tuple list{
        field("model", &DeviceInfo::model),
        field("capacity", &DeviceInfo::capacity),
        field("protocolName", &DeviceInfo::protocolName),
        field("smartStatus", &DeviceInfo::smartStatus),
        field("isSSD", &DeviceInfo::isSSD),
        field("serial", &DeviceInfo::serial),
    };
};

template <>
struct Fields<StorageCategory> {
    static constexpr std::tuple list{field("name", &StorageCategory::name), field("bytes", &StorageCategory::bytes),
                                     field("colorName", &StorageCategory::colorName)};
};

template <>
struct Fields<LargeFile> {
    static constexpr std::tuple list{field("url", &LargeFile::url), field("bytes", &LargeFile::bytes),
                                     field("lastAccess", &LargeFile::lastAccess), field("kind", &LargeFile::kind),
                                     field("device", &LargeFile::device),   field("inode", &LargeFile::inode),
                                     field("modified", &LargeFile::modified)};
};

template <>
struct Fields<TempItem> {
    static constexpr std::tuple list{field("name", &TempItem::name), field("urls", &TempItem::urls),
                                     field("bytes", &TempItem::bytes), field("cost", &TempItem::cost)};
};

template <>
struct Fields<InstalledApp> {
    static constexpr std::tuple list{
        field("url", &InstalledApp::url),
        field("name", &InstalledApp::name),
        field("bytes", &InstalledApp::bytes),
        field("supportBytes", &InstalledApp::supportBytes),
        field("lastOpened", &InstalledApp::lastOpened),
        field("backgroundAgents", &InstalledApp::backgroundAgents),
        field("version", &InstalledApp::version),
        flagWhenTrue("lastOpenedUnknown", &InstalledApp::lastOpenedUnknown),
        field("device", &InstalledApp::device),
        field("inode", &InstalledApp::inode),
        field("isFolder", &InstalledApp::isFolder),
    };
};

template <>
struct Fields<LoginItem> {
    static constexpr std::tuple list{
        field("label", &LoginItem::label),
        field("url", &LoginItem::url),
        field("runsAtLoad", &LoginItem::runsAtLoad),
        field("isUserScoped", &LoginItem::isUserScoped),
        field("isEnabled", &LoginItem::isEnabled),
        field("name", &LoginItem::name),
    };
};

template <>
struct Fields<Snapshot> {
    static constexpr std::tuple list{field("name", &Snapshot::name), field("date", &Snapshot::date)};
};

template <>
struct Fields<VolumeRoot> {
    static constexpr std::tuple list{field("id", &VolumeRoot::id), field("name", &VolumeRoot::name),
                                     field("used", &VolumeRoot::used),
                                     field("measuredBytes", &VolumeRoot::measuredBytes)};
};

template <>
struct Fields<CountedLink> {
    static constexpr std::tuple list{field("device", &CountedLink::device), field("inode", &CountedLink::inode),
                                     field("path", &CountedLink::path)};
};

// Every record above, for per-record state such as cached key references.
template <class... Records>
struct RecordList {};
using Records = RecordList<SnapshotEnvelope, ScanResult, DirectoryNode, StoredURL, VolumeInfo, DeviceInfo,
                           StorageCategory, LargeFile, TempItem, InstalledApp, LoginItem, Snapshot, VolumeRoot, CountedLink>;

// One slot of per-record state for each stored record type.
template <template <class> class Slot, class List>
struct PerRecord;
template <template <class> class Slot, class... Rs>
struct PerRecord<Slot, RecordList<Rs...>> {
    std::tuple<Slot<Rs>...> slots;
    template <class R>
    Slot<R>& get() {
        return std::get<Slot<R>>(slots);
    }
};

template <class Record>
concept StoredRecord = requires { Fields<Record>::list; };

// A node's children: written and read by the tree's own walk.
template <class T>
inline constexpr bool isChildList = std::is_same_v<T, std::optional<NodeList>>;

// The type of a record's member, as stored.
template <class Record, class FieldType>
using MemberType = std::remove_cvref_t<decltype(std::declval<Record&>().*(std::declval<FieldType>().member))>;

template <class Record>
inline constexpr size_t fieldCount = std::tuple_size_v<std::remove_const_t<decltype(Fields<Record>::list)>>;

template <class T>
inline constexpr bool isOptional = false;
template <class T>
inline constexpr bool isOptional<std::optional<T>> = true;

// Calls f(field, index) for the field at `index` of the record's list.
template <class Record, class F, size_t... I>
void visitField(size_t index, F&& f, std::index_sequence<I...>) {
    ((index == I ? (f(std::get<I>(Fields<Record>::list), I), 0) : 0), ...);
}
template <class Record, class F>
void visitField(size_t index, F&& f) {
    visitField<Record>(index, f, std::make_index_sequence<fieldCount<Record>>{});
}

// Calls f(field, index) for every field of the record's list, in order.
template <class Record, class F>
constexpr void forEachField(F&& f) {
    [&]<size_t... I>(std::index_sequence<I...>) {
        (f(std::get<I>(Fields<Record>::list), I), ...);
    }(std::make_index_sequence<fieldCount<Record>>{});
}

// Bit i set for each field i that must be present: every field whose member
// is not optional and that is not a flag written only when true.
template <class Record>
constexpr uint32_t requiredFields() {
    uint32_t mask = 0;
    forEachField<Record>([&](const auto& f, size_t i) {
        if (!isOptional<MemberType<Record, decltype(f)>> && !f.onlyWhenTrue) mask |= uint32_t{1} << i;
    });
    return mask;
}

// The keys of a record's fields, in order.
template <class Record>
constexpr std::array<std::string_view, fieldCount<Record>> fieldKeys() {
    std::array<std::string_view, fieldCount<Record>> keys{};
    forEachField<Record>([&](const auto& f, size_t i) { keys[i] = f.key; });
    return keys;
}

// The index of the field with this key; fails to compile when there is none.
template <class Record>
consteval size_t fieldIndex(std::string_view key) {
    auto keys = fieldKeys<Record>();
    for (size_t i = 0; i < keys.size(); ++i)
        if (keys[i] == key) return i;
    throw "no such field";
}

}  // namespace spanwell::snapshot
