// Python's plistlib is an independent reader and writer of the binary
// property-list format: files we write must read there, and files it writes
// must read here.
#include <gtest/gtest.h>

#include <string>

#include "scan/SnapshotStore.h"
#include "support/ChildProcesses.h"
#include "support/TemporaryFolder.h"
#include "support/TreeBuilders.h"

using namespace spanwell;
using spanwell::testing::node;
using spanwell::testing::pythonInterpreter;
using spanwell::testing::runProgram;
using spanwell::testing::TemporaryFolder;
using spanwell::testing::writeTestFile;

namespace {

// Runs a Python script with one argument and returns what it printed.
std::string runPython(const std::string& script, const std::string& argument) {
    // The script goes into a file of its own and is passed first, so the argument arrives in
    // Python as sys.argv[1]; only the printed output is returned.
    TemporaryFolder folder;
    const std::string scriptPath = folder / "check.py";
    writeTestFile(scriptPath, script);
    return runProgram(pythonInterpreter(), {scriptPath, argument}, true).output;
}

// Runs Python code that builds `scan` (a dictionary of the scan's keys), and
// restores the saved scan that Python writes of it.
std::optional<ScanResult> restoreWhatPythonWrites(const std::string& buildsScan) {
    // The envelope's version is fixed at 6 here, and the caller's code only has to bind `scan`.
    // The script prints ok only after the dump finishes, so a Python error shows up as a mismatch
    // at the EXPECT_EQ. Loading still runs after a failure and then finds no file.
    TemporaryFolder folder;
    std::string path = folder / "snapshot.plist";
    std::string out = runPython("import plistlib, sys, datetime\n" + buildsScan + R"PY(
with open(sys.argv[1], 'wb') as f:
    plistlib.dump({'version': 6, 'scan': scan}, f, fmt=plistlib.FMT_BINARY)
print('ok')
)PY",
                                path);
    EXPECT_EQ(out, "ok\n");
    return SnapshotStore::loadFrom(path);
}

}  // namespace

// 0001-01-01 00:00:00 UTC, the earliest moment Python's datetime holds (the
// distant past lies two days earlier, beyond its range).
constexpr Date yearOne{-63113904000.0};

// The scan holds values at the format's edges: a UTF-8 name that is not ASCII, a byte count above
// 32 bits, a counter above the int64 range, INT64_MIN, dates before 1970 and in year one, and one
// child with no children list beside one with an empty list.
TEST(SnapshotPlistlib, PythonReadsWhatWeWrite) {
    ScanResult scan;
    scan.volume.url = FileURL("/");
    scan.volume.name = "Root";
    // Date counts seconds from 2001-01-01 UTC. 1970 lies 11323 days earlier (31 years, 8 of them
    // leap): 11323 × 86400 = 978307200.
    scan.tree = node("/", "Caf\xC3\xA9 \xE2\x9C\x93", 123456789012, 1, Date{-978307200.0},  // 1970-01-01
                     std::vector<NodePtr>{node("/a", "a", 1, 1, yearOne, std::nullopt),
                                          node("/b", "b", 2, 1, std::nullopt, std::vector<NodePtr>{})});
    scan.sizeIndex = {{"/", 123456789012}};
    // One below UINT64_MAX is beyond int64, so the expected output's 18446744073709551614 shows it
    // was kept unsigned.
    scan.fsEventsSinceId = UINT64_MAX - 1;
    // From the 2001 epoch, 1.5 prints as 2001-01-01T00:00:01.500000 and -1.0 as
    // 2000-12-31T23:59:59.
    scan.scannedAt = Date{1.5};
    scan.fullScannedAt = Date{-1.0};
    scan.trashBytes = INT64_MIN;
    TemporaryFolder folder;
    std::string path = folder / "snapshot.plist";
    ASSERT_TRUE(SnapshotStore::saveTo(path, scan));

    // Joining s.keys() pins the order in which saveTo writes the scan dictionary's keys. The dates
    // print without a zone because plistlib returns naive datetimes.
    std::string out = runPython(R"PY(
import plistlib, sys
with open(sys.argv[1], 'rb') as f:
    data = plistlib.load(f)
s = data['scan']
t = s['tree']
print(data['version'])
print(','.join(s.keys()))
print(t['name'])
print(t['bytes'], t['modified'].isoformat())
print(t['children'][0]['modified'].isoformat(), 'modified' in t['children'][1], t['children'][1]['children'])
print(s['fsEventsSinceId'], s['trashBytes'], s['sizeIndex'])
print(s['scannedAt'].isoformat(), s['fullScannedAt'].isoformat())
print(s['volume']['url'])
)PY",
                                path);
    // Child /a carries the year-one date, and child /b has no modified key and an empty children
    // list. The volume's URL is written as a dictionary with one relative string.
    EXPECT_EQ(out,
              "6\n"
              "volume,device,volumes,categories,tree,largeFiles,temporaryItems,apps,loginItems,snapshots,"
              "trashBytes,scannedAt,unreadableDirectories,measuredBytes,sizeIndex,fsEventsSinceId,volumeRoots,"
              "fullScannedAt\n"
              "Caf\xC3\xA9 \xE2\x9C\x93\n"
              "123456789012 1970-01-01T00:00:00\n"
              "0001-01-01T00:00:00 False []\n"
              "18446744073709551614 -9223372036854775808 {'/': 123456789012}\n"
              "2001-01-01T00:00:01.500000 2000-12-31T23:59:59\n"
              "{'relative': 'file:///'}\n");
}

// Python builds a full scan dictionary, which checks that the reader accepts what plistlib writes:
// its own string and integer encodings, a URL with an escaped space, and missing optional keys.
TEST(SnapshotPlistlib, WeReadWhatPythonWrites) {
    auto scan = restoreWhatPythonWrites(R"PY(
url = lambda p: {'relative': 'file://' + p}
vol = {'url': url('/'), 'name': 'Root', 'total': 10, 'free': 4, 'format': 'ext4',
       'isInternal': True, 'isBoot': True, 'isReadOnly': False}
tree = {'id': '/', 'name': 'Ö', 'bytes': 5, 'fileCount': 2,
        'modified': datetime.datetime(1999, 12, 31, 23, 0, 0),
        'children': [{'id': '/x', 'name': 'x', 'bytes': 5, 'fileCount': 2,
                      'modified': datetime.datetime(1, 1, 1)}]}
scan = {'volume': vol,
        'device': {'model': 'M', 'capacity': 1 << 40, 'protocolName': 'SATA', 'smartStatus': 'Verified',
                   'isSSD': False, 'serial': ''},
        'volumes': [vol], 'categories': [{'name': 'Photos', 'bytes': 3, 'colorName': 'pink'}],
        'tree': tree,
        'largeFiles': [{'url': url('/x/big%20file'), 'bytes': 300000000,
                        'lastAccess': datetime.datetime(1970, 1, 1), 'kind': 'MOV'}],
        'temporaryItems': [], 'apps': [{'url': url('/opt/App'), 'name': 'App', 'bytes': 1, 'supportBytes': 2,
                                        'backgroundAgents': 0, 'version': ''}],
        'loginItems': [], 'snapshots': [], 'trashBytes': 0,
        'scannedAt': datetime.datetime(2024, 3, 5, 12, 0, 0), 'unreadableDirectories': 1,
        'measuredBytes': 5, 'sizeIndex': {'/': 5}, 'fsEventsSinceId': 2**64 - 1,
        'volumeRoots': [{'id': '/', 'name': 'Root', 'used': 6, 'measuredBytes': 5}],
        'fullScannedAt': datetime.datetime(2024, 3, 5, 11, 0, 0)}
)PY");
    ASSERT_TRUE(scan);
    EXPECT_EQ(scan->tree->name, "\xC3\x96");
    // 1999-12-31 23:00 UTC is 366 days (2000 was leap) plus one hour before the 2001 epoch: -(366
    // × 86400 + 3600) = -31626000.
    EXPECT_EQ(scan->tree->modified, Date{-(366.0 * 86400 + 3600)});  // 1999-12-31 23:00 UTC
    EXPECT_EQ((*scan->tree->children)[0]->modified, yearOne);
    // The child dictionary has no children key, so it loads as absent rather than as an empty
    // list.
    EXPECT_FALSE((*scan->tree->children)[0]->children.has_value());
    EXPECT_EQ(scan->device.capacity, int64_t{1} << 40);
    EXPECT_EQ(scan->categories[0].colorName, CategoryColor::pink);
    // The stored string keeps %20; the loaded path has it decoded to a space.
    EXPECT_EQ(scan->largeFiles[0].url.path, "/x/big file");
    EXPECT_EQ(scan->largeFiles[0].lastAccess, Date{-978307200.0});
    // The app dictionary has no lastOpened key, so the field stays empty.
    EXPECT_FALSE(scan->apps[0].lastOpened.has_value());
    // 2**64 - 1 cannot fit in int64, yet it reads back as UINT64_MAX.
    EXPECT_EQ(scan->fsEventsSinceId, UINT64_MAX);
    // fullScannedAt was written at 11:00 and scannedAt at 12:00, exactly 3600 seconds apart.
    EXPECT_EQ(scan->fullScannedAt.since(Date{0}), scan->scannedAt.since(Date{0}) - 3600);
    EXPECT_EQ(scan->volumeRoots[0].used, 6);
}

TEST(SnapshotPlistlib, AnotherVersionIsNoSavedScan) {
    TemporaryFolder folder;
    std::string path = folder / "snapshot.plist";
    ScanResult scan;
    scan.tree = node("/", "/", 0, 1, std::nullopt, std::nullopt);
    ASSERT_TRUE(SnapshotStore::saveTo(path, scan));
    // The unchanged file loads first. Python then changes only the version to 5, so the later
    // failure comes from the version alone.
    ASSERT_TRUE(SnapshotStore::loadFrom(path));
    std::string out = runPython(R"PY(
import plistlib, sys
with open(sys.argv[1], 'rb') as f:
    data = plistlib.load(f)
data['version'] = 5
with open(sys.argv[1], 'wb') as f:
    plistlib.dump(data, f, fmt=plistlib.FMT_BINARY)
print('ok')
)PY",
                                path);
    ASSERT_EQ(out, "ok\n");
    EXPECT_FALSE(SnapshotStore::loadFrom(path));
}

TEST(SnapshotPlistlib, WeReadPythonsSharingOfEqualValues) {
    // Python writes each equal name, number and date once and refers to it
    // from every node: 20,000 folders named by one 250-byte name cost far more
    // to read than to store, and still read.
    auto scan = restoreWhatPythonWrites(R"PY(
name = 'n' * 250
when = datetime.datetime(2024, 3, 5)
kids = [{'id': '/' + name + '/' + str(i) + '/' + name, 'name': name, 'bytes': 4096, 'fileCount': 1,
         'modified': when, 'children': []} for i in range(20000)]
tree = {'id': '/', 'name': '/', 'bytes': 4096 * 20000, 'fileCount': 20000, 'children': kids}
dev = {'model': '', 'capacity': 0, 'protocolName': '', 'smartStatus': '', 'isSSD': False, 'serial': ''}
vol = {'url': {'relative': 'file:///'}, 'name': 'Root', 'total': 1, 'free': 1, 'format': 'ext4',
       'isInternal': True, 'isBoot': True, 'isReadOnly': False}
scan = {'volume': vol, 'device': dev, 'volumes': [], 'categories': [], 'tree': tree, 'largeFiles': [],
        'temporaryItems': [], 'apps': [], 'loginItems': [], 'snapshots': [], 'trashBytes': 0, 'scannedAt': when,
        'unreadableDirectories': 0, 'measuredBytes': 0, 'sizeIndex': {}, 'fsEventsSinceId': 0, 'volumeRoots': [],
        'fullScannedAt': when}
)PY");
    ASSERT_TRUE(scan);
    // Reaching the last child, index 19999, with its full name and id shows that every shared
    // reference was resolved.
    ASSERT_EQ(scan->tree->children->size(), 20000u);
    const DirectoryNode& last = *scan->tree->children->back();
    EXPECT_EQ(last.name, std::string(250, 'n'));
    EXPECT_EQ(last.id, "/" + last.name + "/19999/" + last.name);
    EXPECT_EQ(last.bytes, 4096);
}
