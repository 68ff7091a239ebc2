/*
 * Exercises readDirectory, the lower-level DirectoryReader and FolderLineage against real folders
 * built in a temporary folder. readDirectory returns an unreadable flag and children carrying
 * kind, package flag, allocated bytes, dates and device; tests index them by name with byName
 * instead of relying on listing order. DirectoryReader is started on a descriptor from
 * openFolderAt with an access-date threshold and a lineage. It is then pulled with next until that
 * returns false, after which failed tells an error from a normal end. FolderLineage holds the
 * inodes of folders on the way down, changed by push, truncate, keepOut and reset.
 */
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "scan/DirectoryReader.h"
#include "support/ChildProcesses.h"
#include "support/FileFixtures.h"
#include "support/TemporaryFolder.h"
#include "support/TableRowName.h"

using namespace spanwell;
namespace fx = spanwell::testing;
using spanwell::testing::makeFolder;
using spanwell::testing::TemporaryFolder;
using spanwell::testing::writeTestFile;

namespace {

// A repeated name would keep only its last child; each listing here has unique names.
std::map<std::string, DirectoryEntries::Child> byName(const DirectoryEntries& entries) {
    std::map<std::string, DirectoryEntries::Child> map;
    for (const auto& child : entries.children) map[child.name] = child;
    return map;
}

}  // namespace

TEST(DirectoryReader, PackageFlagFollowsTheLastExtensionOfFoldersOnly) {
    TemporaryFolder folder;
    struct Case {
        std::string name;
        bool isFolder;
        bool isPackage;
    };
    // The extension match ignores case (Foo.APP). A name that is only an extension (.app), an
    // empty extension (photos.), a last extension that is not a package one (App.app.bak) and a
    // regular file (Setup.pkg) all stay unflagged.
    const Case cases[] = {
        {"Foo.APP", true, true},          {"Settings.prefPane", true, true},
        {"Lib.framework", true, true},    {"x.tar.bundle", true, true},
        {".app", true, false},            {"photos.", true, false},
        {"plain", true, false},           {"App.app.bak", true, false},
        {"Setup.pkg", false, false},      {"Foo.component", true, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::spanwell::testing::tableRowName(c, cases));
        if (c.isFolder)
            makeFolder(folder / c.name);
        else
            writeTestFile(folder / c.name, "x");
    }
    auto entries = readDirectory(folder.path(), noAccessDates);
    ASSERT_FALSE(entries.unreadable);
    auto found = byName(entries);
    // Every case is listed, so found[c.name] below never inserts a default child.
    ASSERT_EQ(found.size(), std::size(cases));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(found[c.name].isDirectory, c.isFolder);
        EXPECT_EQ(found[c.name].isPackage, c.isPackage);
    }
}

TEST(DirectoryReader, SymbolicLinksAreNeitherListedNorFollowed) {
    TemporaryFolder folder;
    makeFolder(folder / "real");
    writeTestFile(folder / "real/file", "content");
    // Links to a folder, a file, a missing target and themselves; none may appear in the listing
    // or be entered.
    ASSERT_EQ(::symlink("real", (folder / "toFolder").c_str()), 0);
    ASSERT_EQ(::symlink("real/file", (folder / "toFile").c_str()), 0);
    ASSERT_EQ(::symlink("nowhere", (folder / "dangling").c_str()), 0);
    ASSERT_EQ(::symlink("loop", (folder / "loop").c_str()), 0);

    auto entries = readDirectory(folder.path(), noAccessDates);
    ASSERT_EQ(entries.children.size(), 1u);
    EXPECT_EQ(entries.children[0].name, "real");

    // Even as the folder being read, a link is not followed: the result is unreadable with no
    // children.
    auto throughLink = readDirectory(folder / "toFolder", noAccessDates);
    EXPECT_TRUE(throughLink.unreadable);
    EXPECT_TRUE(throughLink.children.empty());
    EXPECT_TRUE(readDirectory(folder / "loop", noAccessDates).unreadable);
}

TEST(DirectoryReader, MissingFilesAndEmptyFolders) {
    TemporaryFolder folder;
    makeFolder(folder / "empty");
    writeTestFile(folder / "file", "x");

    auto empty = readDirectory(folder / "empty", noAccessDates);
    EXPECT_FALSE(empty.unreadable);
    EXPECT_TRUE(empty.children.empty());
    // A missing path, a regular file and an empty path all report unreadable, unlike the empty
    // folder above.
    EXPECT_TRUE(readDirectory(folder / "missing", noAccessDates).unreadable);
    EXPECT_TRUE(readDirectory(folder / "file", noAccessDates).unreadable);
    EXPECT_TRUE(readDirectory("", noAccessDates).unreadable);
}

TEST(DirectoryReader, AFolderWithoutReadPermissionIsUnreadable) {
    TemporaryFolder folder;
    // Opened to 0755 so the unprivileged user can reach the folders inside.
    ASSERT_EQ(::chmod(folder.path().c_str(), 0755), 0);
    makeFolder(folder / "locked");
    writeTestFile(folder / "locked/secret", "x");
    // 0311 keeps write and search but removes read for everyone, so the folder can be entered but
    // not listed.
    ASSERT_EQ(::chmod((folder / "locked").c_str(), 0311), 0);
    makeFolder(folder / "open");
    writeTestFile(folder / "open/visible", "x");

    // Root reads everything, so the check runs as an unprivileged user; the
    // open folder shows that this user can list what it may.
    int status = fx::runUnprivileged([&] {
        auto locked = readDirectory(folder / "locked", noAccessDates);
        auto open = readDirectory(folder / "open", noAccessDates);
        // Distinct codes show in the status which check failed.
        if (!locked.unreadable || !locked.children.empty()) return 1;
        if (open.unreadable || open.children.size() != 1) return 2;
        return 0;
    });
    EXPECT_EQ(status, 0);
}

TEST(DirectoryReader, SizesAndDatesComeFromTheEntrysOwnStatus) {
    TemporaryFolder folder;
    // About 300'000'000 bytes are really allocated, above the 200'000'000 threshold used below;
    // small.txt stays far under it.
    fx::allocatedFile(folder / "big.dmg", 300'000'000);
    writeTestFile(folder / "small.txt", std::string(5000, 'x'));
    makeFolder(folder / "sub");
    for (int i = 0; i < 50; ++i) writeTestFile(folder / ("sub/" + std::to_string(i)), "x");
    // A sparse file occupies only what was written.
    int sparse = ::open((folder / "sparse").c_str(), O_WRONLY | O_CREAT, 0644);
    ASSERT_GE(sparse, 0);
    ASSERT_EQ(::ftruncate(sparse, 1'000'000'000), 0);
    // One byte written halfway into a 1'000'000'000-byte length, so allocation stays far below the
    // length, checked below as under 100'000.
    ASSERT_EQ(::pwrite(sparse, "x", 1, 500'000'000), 1);
    ::close(sparse);
    // utimensat takes access time first and modification second: small.txt gets access
    // 1'600'000'000 and modification 1'500'000'000 seconds, each with a fraction.
    const timespec times[2] = {{1'600'000'000, 900'000'000}, {1'500'000'000, 750'000'000}};
    ASSERT_EQ(::utimensat(AT_FDCWD, (folder / "small.txt").c_str(), times, 0), 0);

    struct stat own;
    ASSERT_EQ(::stat((folder / "big.dmg").c_str(), &own), 0);

    // The same listing under two thresholds. Only big.dmg reaches 200'000'000, so it alone has an
    // access date in the first pass, and nothing has one under noAccessDates.
    for (int64_t threshold : {int64_t{200'000'000}, noAccessDates}) {
        SCOPED_TRACE(threshold);
        auto found = byName(readDirectory(folder.path(), threshold));
        ASSERT_EQ(found.size(), 4u);
        const auto& big = found["big.dmg"];
        // st_blocks times 512, the same figure stat gives for the file itself.
        EXPECT_EQ(big.allocatedBytes, int64_t{own.st_blocks} * 512);
        EXPECT_GE(big.allocatedBytes, 300'000'000);
        EXPECT_EQ(big.accessed.has_value(), threshold == 200'000'000);
        EXPECT_EQ(big.deviceID, static_cast<uint64_t>(own.st_dev));

        const auto& small = found["small.txt"];
        EXPECT_EQ(small.modified, Date::fromUnix(1'500'000'000));
        EXPECT_FALSE(small.accessed.has_value());
        EXPECT_GT(small.allocatedBytes, 0);

        EXPECT_LT(found["sparse"].allocatedBytes, 100'000);

        const auto& sub = found["sub"];
        EXPECT_TRUE(sub.isDirectory);
        EXPECT_EQ(sub.allocatedBytes, 0);  // its own blocks never count
        EXPECT_FALSE(sub.accessed.has_value());
        EXPECT_TRUE(sub.modified.has_value());
    }
}

TEST(DirectoryReader, NamesKeepTheirRawBytes) {
    TemporaryFolder folder;
    // Invalid UTF-8, a newline, a 255-byte name, valid UTF-8 and an encoded surrogate; each must
    // come back byte for byte.
    const std::string names[] = {
        std::string("bad\xff\xfe utf8"),
        std::string("line\nbreak"),
        std::string(255, 'n'),
        std::string("caf\xc3\xa9"),
        std::string("\xed\xa0\x80 surrogate"),
    };
    for (const auto& name : names) writeTestFile(folder / name, "x");
    auto found = byName(readDirectory(folder.path(), noAccessDates));
    ASSERT_EQ(found.size(), std::size(names));
    for (const auto& name : names) EXPECT_EQ(found.count(name), 1u) << name;
}

TEST(DirectoryReader, SpecialFilesAreListedWithoutBeingOpened) {
    TemporaryFolder folder;
    // Opening a FIFO for reading would block, so a listing that finishes
    // shows the FIFO was only looked at.
    ASSERT_EQ(::mkfifo((folder / "pipe").c_str(), 0644), 0);
    int sock = ::socket(AF_UNIX, SOCK_STREAM, 0);
    ASSERT_GE(sock, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::string socketPath = folder / "socket";
    // sun_path must also hold the terminating NUL, hence strictly less.
    ASSERT_LT(socketPath.size(), sizeof(address.sun_path));
    std::strcpy(address.sun_path, socketPath.c_str());
    ASSERT_EQ(::bind(sock, reinterpret_cast<sockaddr*>(&address), sizeof(address)), 0);
    // Creating a device node can fail without privilege, so the device is optional and the
    // expected count follows haveDevice.
    bool haveDevice = ::mknod((folder / "null").c_str(), S_IFCHR | 0644, makedev(1, 3)) == 0;

    auto found = byName(readDirectory(folder.path(), 0));
    ::close(sock);
    EXPECT_EQ(found.size(), haveDevice ? 3u : 2u);
    for (const auto& [name, child] : found) {
        SCOPED_TRACE(name);
        EXPECT_FALSE(child.isDirectory);
        // Special files report no allocated bytes.
        EXPECT_EQ(child.allocatedBytes, 0);
        EXPECT_TRUE(child.accessed.has_value());  // threshold 0 asks for every file's access date
    }
}

TEST(DirectoryReader, TheFastReaderListsRelativeToTheParentDescriptor) {
    TemporaryFolder folder;
    makeFolder(folder / "a");
    writeTestFile(folder / "a/one", "1");
    writeTestFile(folder / "a/two", "2");
    // With the two small files this makes the 3002 entries counted below.
    for (int i = 0; i < 3000; ++i) writeTestFile(folder / ("a/" + std::string(100, 'f') + std::to_string(i)), "");
    ASSERT_EQ(::symlink("a", (folder / "link").c_str()), 0);

    int parent = openFolderAt(AT_FDCWD, folder.path().c_str());
    ASSERT_GE(parent, 0);
    // openFolderAt refuses a symbolic link and returns a negative descriptor.
    EXPECT_LT(openFolderAt(parent, "link"), 0);
    int fd = openFolderAt(parent, "a");
    ASSERT_GE(fd, 0);
    ::close(parent);

    // More entries than one buffer holds, read in several calls.
    DirectoryReader reader;
    const FolderLineage lineage;
    reader.start(fd, noAccessDates, lineage);
    DirectoryReader::Entry entry;
    int count = 0;
    bool sawOne = false;
    while (reader.next(entry)) {
        ++count;
        sawOne |= entry.name == "one";
        // cName is NUL-terminated at exactly the name's length.
        EXPECT_EQ(std::strlen(entry.cName), entry.name.size());
    }
    EXPECT_FALSE(reader.failed());
    EXPECT_EQ(count, 3002);
    EXPECT_TRUE(sawOne);
    ::close(fd);

    // Restarting the same reader on a negative descriptor yields no entry and sets failed, unlike
    // a normal end.
    reader.start(-1, noAccessDates, lineage);
    EXPECT_FALSE(reader.next(entry));
    EXPECT_TRUE(reader.failed());
}

TEST(DirectoryReader, AFolderRemovedWhileOpenListsAsEmpty) {
    TemporaryFolder folder;
    makeFolder(folder / "gone");
    int fd = openFolderAt(AT_FDCWD, (folder / "gone").c_str());
    ASSERT_GE(fd, 0);
    // The descriptor outlives the removal; the listing then ends with no entries and without
    // failing.
    ASSERT_EQ(::rmdir((folder / "gone").c_str()), 0);
    DirectoryReader reader;
    const FolderLineage lineage;
    reader.start(fd, noAccessDates, lineage);
    DirectoryReader::Entry entry;
    EXPECT_FALSE(reader.next(entry));
    EXPECT_FALSE(reader.failed());
    ::close(fd);
}

TEST(DirectoryReader, TheFastReaderGivesLengthsAndTellsRegularFiles) {
    TemporaryFolder folder;
    int sparse = ::open((folder / "sparse").c_str(), O_WRONLY | O_CREAT, 0644);
    ASSERT_GE(sparse, 0);
    // 5'000'000'000 does not fit in 32 bits, so logicalBytes must carry a 64-bit length even
    // though the file allocates almost nothing.
    ASSERT_EQ(::ftruncate(sparse, 5'000'000'000), 0);
    ::close(sparse);
    writeTestFile(folder / "small", "12345");
    makeFolder(folder / "sub");
    ASSERT_EQ(::mkfifo((folder / "pipe").c_str(), 0644), 0);

    int fd = openFolderAt(AT_FDCWD, folder.path().c_str());
    ASSERT_GE(fd, 0);
    DirectoryReader reader;
    const FolderLineage lineage;
    reader.start(fd, noAccessDates, lineage);
    DirectoryReader::Entry entry;
    std::map<std::string, std::pair<int64_t, bool>> found;
    while (reader.next(entry)) found[std::string(entry.name)] = {entry.logicalBytes, entry.isRegularFile};
    ::close(fd);
    // Only regular files report a length; the folder and the FIFO report 0 and are not regular.
    EXPECT_EQ(found, (std::map<std::string, std::pair<int64_t, bool>>{
                         {"sparse", {5'000'000'000, true}},
                         {"small", {5, true}},
                         {"sub", {0, false}},
                         {"pipe", {0, false}},
                     }));
}

TEST(FolderLineage, HoldsExactlyTheFoldersOnTheWayDownAtEveryDepth) {
    // Deeper than the levels kept in the flat list, so that both kinds of
    // level are pushed, looked up and taken off again.
    constexpr uint64_t depth = 3 * FolderLineage::flatDepth;
    // Distinct inodes 1000, 1007, 1014 and so on for each level.
    auto inodeAt = [](uint64_t level) { return 1000 + 7 * level; };
    FolderLineage lineage(5);
    for (uint64_t level = 0; level < depth; ++level) lineage.push(inodeAt(level));
    ASSERT_EQ(lineage.depth(), depth);
    for (uint64_t level = 0; level < depth; ++level) EXPECT_TRUE(lineage.contains(inodeAt(level))) << level;
    // Neither the next inode in the sequence nor 1001, which falls between two pushed ones, is
    // found.
    EXPECT_FALSE(lineage.contains(inodeAt(depth)));
    EXPECT_FALSE(lineage.contains(inodeAt(0) + 1));

    struct Case {
        size_t truncatedTo;
    };
    // Truncations run downward across the flatDepth boundary from both sides, then to 1 and 0;
    // after each, only levels below the new depth remain.
    for (const Case& c : std::vector<Case>{{depth - 1}, {FolderLineage::flatDepth + 3}, {FolderLineage::flatDepth},
                                           {FolderLineage::flatDepth - 1}, {1}, {0}}) {
        lineage.truncate(c.truncatedTo);
        ASSERT_EQ(lineage.depth(), c.truncatedTo);
        for (uint64_t level = 0; level < depth; ++level)
            EXPECT_EQ(lineage.contains(inodeAt(level)), level < c.truncatedTo) << level << " after " << c.truncatedTo;
    }
    // Going down again after coming up finds the new folders only.
    lineage.push(42);
    EXPECT_TRUE(lineage.contains(42));
    EXPECT_FALSE(lineage.contains(inodeAt(0)));
}

TEST(FolderLineage, FoldersThatShareASlotAreToldApartAndKeptOutFoldersStayUntilReset) {
    // Inodes whose counts share one slot of the table: only the one pushed is
    // in the lineage, and taking it off leaves the other absent too.
    const uint64_t first = 77;
    uint64_t twin = first + 1;
    // Multiplying and shifting right by 54 keeps the top 10 bits, a slot from 0 to 1023. The loop
    // finds the first inode above 77 landing in the same slot.
    auto slot = [](uint64_t inode) { return (inode * 0x9E3779B97F4A7C15ull) >> 54; };
    while (slot(twin) != slot(first)) ++twin;

    FolderLineage lineage(1);
    lineage.push(first);
    EXPECT_TRUE(lineage.contains(first));
    EXPECT_FALSE(lineage.contains(twin));
    lineage.push(twin);
    // Taking twin off leaves first in place, so removing one occupant of a slot does not disturb
    // the other.
    lineage.truncate(1);
    EXPECT_TRUE(lineage.contains(first));
    EXPECT_FALSE(lineage.contains(twin));

    // keepOut keeps twin contained even after truncate(0) empties the path; reset(2) clears it and
    // sets the device.
    lineage.keepOut(twin);
    lineage.truncate(0);
    EXPECT_FALSE(lineage.contains(first));
    EXPECT_TRUE(lineage.contains(twin));
    lineage.reset(2);
    EXPECT_FALSE(lineage.contains(twin));
    EXPECT_EQ(lineage.device(), 2u);
}

TEST(DirectoryReader, NamesOfEveryLengthAroundTheRecordsPaddingReadBackWhole) {
    // A listing record pads the name and its NUL to 8 bytes, and the padding
    // keeps whatever the buffer held: names one short of, at and one past
    // each boundary are listed after a folder of long names filled it.
    TemporaryFolder folder;
    const std::string longNames = folder.path() + "/long", mixed = folder.path() + "/mixed";
    makeFolder(longNames);
    makeFolder(mixed);
    // 26 names of 255 bytes, one per letter, fill the reader's buffer with non-NUL bytes.
    for (char c = 'a'; c <= 'z'; ++c) writeTestFile(longNames + "/" + std::string(255, c), "x");
    std::vector<std::string> names;
    for (size_t length = 1; length <= 255; ++length)
        if (length <= 40 || length >= 240) names.push_back(std::string(length, static_cast<char>('a' + length % 26)));
    for (const std::string& name : names) writeTestFile(mixed + "/" + name, "x");

    DirectoryReader reader;
    DirectoryReader::Entry entry;
    std::vector<std::string> listed;
    // One reader serves both folders, so the mixed listing reads into a buffer the long names left
    // full.
    for (const std::string& path : {longNames, mixed}) {
        int fd = openFolderAt(AT_FDCWD, path.c_str());
        ASSERT_GE(fd, 0);
        const FolderLineage lineage;
        reader.start(fd, noAccessDates, lineage);
        // Cleared per folder, so only the mixed folder's names reach the comparison.
        listed.clear();
        while (reader.next(entry)) {
            EXPECT_EQ(entry.name.size(), std::strlen(entry.cName));
            listed.emplace_back(entry.name);
        }
        ::close(fd);
    }
    // Both sides are sorted because the test checks names, not listing order.
    std::sort(listed.begin(), listed.end());
    std::sort(names.begin(), names.end());
    EXPECT_EQ(listed, names);
}
