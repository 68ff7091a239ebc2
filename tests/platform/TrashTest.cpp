/*
 * Exercises Trash::moveToTrash and its helpers on real folders made in a HomeSandbox, checking
 * where items land, what their info files record, and which trash folders are refused. Each test
 * builds a tree, moves items, then inspects the result through lstat, file contents and tree
 * fingerprints, so a copy, a followed link or a stray write shows up. Tests that need mounts run
 * their body through fx::inChild and turn a setup that cannot be made into a skip. readInfo splits
 * an info file into its Path= and DeletionDate= values so tests can compare each one on its own.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <functional>
#include <ostream>
#include <string>

#include "platform/Trash.h"
#include "support/ChildProcesses.h"
#include "support/FileFixtures.h"
#include "support/CleanupFixtures.h"
#include "support/TemporaryFolder.h"
#include "support/TableRowName.h"

using namespace spanwell;
namespace fx = spanwell::testing;
using spanwell::testing::HomeSandbox;
using spanwell::testing::makeFolder;
using spanwell::testing::readTestFile;
using spanwell::testing::treeFingerprint;
using spanwell::testing::writeTestFile;
namespace fs = std::filesystem;

namespace {

// Uses lstat, so a symlink is described as itself rather than as its target; nullopt means nothing
// exists at the path, which is how tests check that an item left or stayed.
std::optional<struct stat> statOf(const std::string& path) {
    struct stat status;
    if (::lstat(path.c_str(), &status) != 0) return std::nullopt;
    return status;
}

// Local time to the second as 19 characters in DeletionDate='s layout. Because every field is
// zero-padded and ordered from year down to second, comparing two such strings as text orders them
// in time, which the round-trip test relies on.
std::string localNow() {
    std::time_t now = std::time(nullptr);
    std::tm local{};
    ::localtime_r(&now, &local);
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%S", &local);
    return text;
}

// The Path= and DeletionDate= of an info file, checked for the fixed frame.
struct InfoFile {
    std::string path;
    std::string date;
};

// Accepts only the exact frame: the header line, then Path= up to the first newline, then a
// remainder that must start with DeletionDate= and end with a newline; anything else gives
// nullopt. The date starts after the 13 characters of DeletionDate= and stops before the final
// newline, hence size minus 14.
std::optional<InfoFile> readInfo(const std::string& file) {
    std::optional<std::string> text = readTestFile(file);
    if (!text || !text->starts_with("[Trash Info]\nPath=")) return std::nullopt;
    size_t pathStart = std::strlen("[Trash Info]\nPath=");
    size_t pathEnd = text->find('\n', pathStart);
    std::string rest = text->substr(pathEnd + 1);
    if (!rest.starts_with("DeletionDate=") || !rest.ends_with("\n")) return std::nullopt;
    return InfoFile{text->substr(pathStart, pathEnd - pathStart), rest.substr(13, rest.size() - 14)};
}

TEST(TrashTest, RoundTripThroughTheHomeTrash) {
    HomeSandbox sandbox;
    Trash trash(sandbox.trash());
    const std::string downloads = sandbox.home() + "/Downloads";
    makeFolder(downloads + "/album/inner");
    writeTestFile(downloads + "/report.pdf", "report");
    writeTestFile(downloads + "/album/inner/photo.jpg", "photo");
    // Fingerprint and inode are taken before the move so the checks below can tell a rename from a
    // copy.
    const std::string albumBefore = treeFingerprint(downloads + "/album");
    const auto reportBefore = statOf(downloads + "/report.pdf");

    // The moves are bracketed by two timestamps, and the recorded DeletionDate must fall between
    // them.
    const std::string before = localNow();
    auto report = trash.moveToTrash(downloads + "/report.pdf");
    // The trailing slash must end up neither in the entry name nor in the recorded Path.
    auto album = trash.moveToTrash(downloads + "/album/");
    const std::string after = localNow();
    ASSERT_TRUE(report && album);
    EXPECT_EQ(report->trashFolder, sandbox.trash());
    EXPECT_EQ(report->name, "report.pdf");
    EXPECT_EQ(album->name, "album");

    EXPECT_FALSE(statOf(downloads + "/report.pdf"));
    EXPECT_FALSE(statOf(downloads + "/album"));
    auto moved = statOf(sandbox.trash() + "/files/report.pdf");
    ASSERT_TRUE(moved);
    EXPECT_EQ(moved->st_ino, reportBefore->st_ino);  // renamed, not copied
    EXPECT_EQ(treeFingerprint(sandbox.trash() + "/files/album"), albumBefore);

    auto info = readInfo(sandbox.trash() + "/info/report.pdf.trashinfo");
    ASSERT_TRUE(info);
    EXPECT_EQ(info->path, downloads + "/report.pdf");  // absolute in the home trash
    EXPECT_GE(info->date, before);
    EXPECT_LE(info->date, after);
    // 19 characters: date and time to the second, with no zone or fraction.
    EXPECT_EQ(info->date.size(), 19u);
    auto albumInfo = readInfo(sandbox.trash() + "/info/album.trashinfo");
    ASSERT_TRUE(albumInfo);
    EXPECT_EQ(albumInfo->path, downloads + "/album");
}

TEST(TrashTest, ItemsOfOneNameStayApart) {
    HomeSandbox sandbox;
    Trash trash(sandbox.trash());
    const std::string h = sandbox.home();
    for (const char* folder : {"/a", "/b", "/c", "/d"}) makeFolder(h + folder);
    writeTestFile(h + "/a/notes.txt", "first");
    writeTestFile(h + "/b/notes.txt", "second");
    writeTestFile(h + "/c/notes.txt", "third");
    writeTestFile(h + "/a/.profile", "p1");
    writeTestFile(h + "/b/.profile", "p2");
    // An item left in files/ without its info file still holds its name.
    makeFolder(sandbox.trash() + "/files");
    writeTestFile(sandbox.trash() + "/files/orphan", "old");
    writeTestFile(h + "/d/orphan", "new");

    struct Expected {
        std::string item;
        std::string name;
        std::string content;
    };
    // Later items of one name get .2, .3 before the last extension. A leading dot does not start
    // an extension, so .profile gets its number at the end. orphan gets .2 because the leftover
    // file already takes the plain name.
    const Expected expected[] = {
        {h + "/a/notes.txt", "notes.txt", "first"}, {h + "/b/notes.txt", "notes.2.txt", "second"},
        {h + "/c/notes.txt", "notes.3.txt", "third"}, {h + "/a/.profile", ".profile", "p1"},
        {h + "/b/.profile", ".profile.2", "p2"},     {h + "/d/orphan", "orphan.2", "new"},
    };
    for (const auto& e : expected) {
        auto placed = trash.moveToTrash(e.item);
        ASSERT_TRUE(placed) << e.item;
        EXPECT_EQ(placed->name, e.name);
        EXPECT_EQ(readTestFile(sandbox.trash() + "/files/" + e.name), e.content);
        auto info = readInfo(sandbox.trash() + "/info/" + e.name + ".trashinfo");
        ASSERT_TRUE(info) << e.name;
        EXPECT_EQ(info->path, e.item);
    }
    // The leftover item is not overwritten by the later move.
    EXPECT_EQ(readTestFile(sandbox.trash() + "/files/orphan"), "old");
}

TEST(TrashTest, OddNamesAreKeptAsBytes) {
    HomeSandbox sandbox;
    Trash trash(sandbox.trash());
    // The name holds a space, a percent sign, a byte that is not UTF-8, a hash and a question
    // mark. The entry name keeps these bytes as they are, while Path= escapes each one as %XX.
    const std::string odd = "a b%c\xff#?";
    writeTestFile(sandbox.home() + "/" + odd, "odd");
    const std::string longName = std::string(250, 'n') + ".txt";  // its info file name would not fit
    writeTestFile(sandbox.home() + "/" + longName, "long");

    auto placed = trash.moveToTrash(sandbox.home() + "/" + odd);
    ASSERT_TRUE(placed);
    EXPECT_EQ(placed->name, odd);
    auto info = readInfo(sandbox.trash() + "/info/" + odd + ".trashinfo");
    ASSERT_TRUE(info);
    EXPECT_EQ(info->path, sandbox.home() + "/a%20b%25c%FF%23%3F");

    auto shortened = trash.moveToTrash(sandbox.home() + "/" + longName);
    ASSERT_TRUE(shortened);
    // 250 n plus .txt is 254 bytes, and adding .trashinfo would reach 264, over the 255-byte name
    // limit. The stem is cut to 241 so that 245 + 10 = 255, and the extension is kept.
    EXPECT_EQ(shortened->name, std::string(241, 'n') + ".txt");
    EXPECT_EQ(readTestFile(sandbox.trash() + "/files/" + shortened->name), "long");
    info = readInfo(sandbox.trash() + "/info/" + shortened->name + ".trashinfo");
    ASSERT_TRUE(info);
    EXPECT_EQ(info->path, sandbox.home() + "/" + longName);  // the full original name
}

TEST(TrashTest, LinksMoveAsThemselvesAndAreNeverFollowed) {
    HomeSandbox sandbox;
    Trash trash(sandbox.trash());
    const std::string victim = sandbox / "victim";
    makeFolder(victim + "/sub");
    writeTestFile(victim + "/sub/kept.txt", "kept");
    const std::string before = treeFingerprint(victim);
    fs::create_directory_symlink(victim, sandbox.home() + "/link");
    fs::create_directory_symlink(victim, sandbox.home() + "/through");

    // The link itself goes into files/, so the victim folder it points at is untouched.
    auto placed = trash.moveToTrash(sandbox.home() + "/link");
    ASSERT_TRUE(placed);
    EXPECT_TRUE(fs::is_symlink(sandbox.trash() + "/files/link"));
    // An item reached through a link is not moved.
    EXPECT_FALSE(trash.moveToTrash(sandbox.home() + "/through/sub"));
    EXPECT_EQ(treeFingerprint(victim), before);
}

TEST(TrashTest, AHomeTrashThatIsALinkIsNotUsed) {
    HomeSandbox sandbox;
    const std::string elsewhere = sandbox / "elsewhere";
    makeFolder(elsewhere + "/files");
    makeFolder(elsewhere + "/info");
    // The home trash path is a symlink to a folder that already has files/ and info/. The move
    // must be refused rather than written through the link, and the fingerprint shows that
    // elsewhere got nothing.
    fs::create_directory_symlink(elsewhere, sandbox.trash());
    writeTestFile(sandbox.home() + "/item", "item");
    const std::string before = treeFingerprint(elsewhere);

    EXPECT_FALSE(Trash(sandbox.trash()).moveToTrash(sandbox.home() + "/item"));
    EXPECT_EQ(readTestFile(sandbox.home() + "/item"), "item");
    EXPECT_EQ(treeFingerprint(elsewhere), before);
}

// The home trash, like the trash folders of other file systems, is used only
// when it is the user's own and no one else may write in it.
TEST(TrashTest, AHomeTrashOfAnotherOwnerOrOpenToOthersIsNotUsed) {
    struct Case {
        const char* name;
        mode_t mode;
        uid_t owner;  // -1: the test's own
        bool used;
    };
    // 0755 is accepted because others may only read. Any group or world write bit, even with the
    // sticky bit, and a foreign owner make the trash unusable. 65534 serves only as a uid other
    // than the test's.
    const Case cases[] = {
        {"private", 0700, static_cast<uid_t>(-1), true},
        {"readable by others", 0755, static_cast<uid_t>(-1), true},
        {"writable by its group", 0770, static_cast<uid_t>(-1), false},
        {"writable by all", 0777, static_cast<uid_t>(-1), false},
        {"sticky and writable by all", 01777, static_cast<uid_t>(-1), false},
        {"of another owner", 0700, 65534, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        HomeSandbox sandbox;
        makeFolder(sandbox.trash());
        ASSERT_EQ(::chmod(sandbox.trash().c_str(), c.mode), 0);
        // Changing the owner needs privilege; without it the rest of the table is skipped.
        if (c.owner != static_cast<uid_t>(-1) && ::chown(sandbox.trash().c_str(), c.owner, c.owner) != 0)
            GTEST_SKIP() << "cannot give the trash away: " << std::strerror(errno);
        writeTestFile(sandbox.home() + "/item", "item");
        auto placed = Trash(sandbox.trash()).moveToTrash(sandbox.home() + "/item");
        EXPECT_EQ(placed.has_value(), c.used);
        EXPECT_EQ(statOf(sandbox.home() + "/item").has_value(), !c.used);
        // files/ must not appear in a refused trash, so refusal has to come before anything is
        // written there.
        EXPECT_EQ(statOf(sandbox.trash() + "/files").has_value(), c.used);
    }
}

TEST(TrashTest, EntryNames) {
    struct Case {
        std::string name;
        int attempt;
        std::string expected;
    };
    // Attempt 1 keeps the name, and later attempts insert .N before the last extension only. Long
    // names are trimmed so that name plus .trashinfo fits in 255 bytes: 250 a becomes 245 a, and
    // 240 a + .txt at attempt 12 keeps 238 a, so 238 + 7 = 245.
    const Case cases[] = {
        {"notes.txt", 1, "notes.txt"},
        {"notes.txt", 2, "notes.2.txt"},
        {"archive.tar.gz", 3, "archive.tar.3.gz"},
        {".bashrc", 2, ".bashrc.2"},
        {"plain", 10, "plain.10"},
        {std::string(250, 'a'), 1, std::string(245, 'a')},
        {std::string(240, 'a') + ".txt", 12, std::string(238, 'a') + ".12.txt"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::spanwell::testing::tableRowName(c, cases));
        EXPECT_EQ(trashEntryName(c.name, c.attempt), c.expected) << c.name << " #" << c.attempt;
        // The length bound is checked for every row, not only the long ones.
        EXPECT_LE(trashEntryName(c.name, c.attempt).size() + std::strlen(".trashinfo"), 255u);
    }
}

TEST(TrashTest, TopTrashNames) {
    // In this table only .Trash and .Trash- followed by digits are accepted. Other case, a missing
    // dash, a missing number, trailing characters, a slash and the empty name are all refused.
    const std::pair<const char*, bool> cases[] = {
        {".Trash", true},     {".Trash-1000", true}, {".Trash-0", true},  {".Trash-", false},
        {".Trash-10a", false}, {".trash-1000", false}, {"Trash", false},  {".Trash-1000 ", false},
        {".Trashes", false},  {".Trash/1000", false}, {"", false},
    };
    for (const auto& [name, isTrash] : cases) EXPECT_EQ(isTopTrashName(name), isTrash) << name;
}

TEST(TrashTest, InfoFilesBelongOnlyToItemsDirectlyInFiles) {
    HomeSandbox sandbox;
    Trash trash(sandbox.trash());
    // infoFileFor maps only a direct child of files/ to info/<name>.trashinfo, ignoring a trailing
    // slash. Deeper paths, files/ itself and paths outside the trash give nullopt.
    makeFolder(sandbox.trash());
    EXPECT_EQ(trash.infoFileFor(sandbox.trash() + "/files/x"), sandbox.trash() + "/info/x.trashinfo");
    EXPECT_EQ(trash.infoFileFor(sandbox.trash() + "/files/x/"), sandbox.trash() + "/info/x.trashinfo");
    EXPECT_FALSE(trash.infoFileFor(sandbox.trash() + "/files/x/y"));
    EXPECT_FALSE(trash.infoFileFor(sandbox.trash() + "/files"));
    EXPECT_FALSE(trash.infoFileFor(sandbox.home() + "/x"));
}

// A folder holding a mount point, at any depth, does not move: the mount
// would go into the trash with it, still mounted.
TEST(TrashTest, AFolderHoldingAMountPointStays) {
    HomeSandbox sandbox;
    const std::string victim = sandbox / "victim";
    spanwell::testing::makeVictimTree(victim);
    struct Case {
        const char* name;
        const char* tmpfsAt;  // below the moved folder; "" for none
        const char* bindAt;   // a bind mount of the victim below it; "" for none
    };
    const Case cases[] = {
        {"tmpfs inside", "inner", ""},
        {"bind mount deep inside", "", "a/b/c/bound"},
        {"both", "inner", "a/bound"},
    };
    for (size_t i = 0; i < std::size(cases); ++i) {
        const Case& c = cases[i];
        // Each case uses a fresh holder, because the previous one was moved into the trash at the
        // end of its iteration.
        const std::string holder = sandbox.home() + "/holder" + std::to_string(i);
        makeFolder(holder);
        writeTestFile(holder + "/own.txt", "own");
        if (*c.tmpfsAt) makeFolder(holder + "/" + c.tmpfsAt);
        if (*c.bindAt) makeFolder(holder + "/" + c.bindAt);
        // The mounts are made and checked inside fx::inChild. A nullopt return with a reason means
        // the setup could not be done and becomes a skip below, while 0 or 1 reports whether the
        // checks passed, with the problems as the reason.
        fx::ChildResult result = fx::inChild([&](std::string& reason) -> std::optional<int64_t> {
            if (!fx::privateMounts(reason)) return std::nullopt;
            if ((*c.tmpfsAt && ::mount("tmpfs", (holder + "/" + c.tmpfsAt).c_str(), "tmpfs", 0, "size=1m") != 0) ||
                (*c.bindAt && ::mount(victim.c_str(), (holder + "/" + c.bindAt).c_str(), nullptr, MS_BIND, nullptr))) {
                reason = std::string("cannot mount: ") + std::strerror(errno);
                return std::nullopt;
            }
            // A file created in the tmpfs; finding it later shows the tmpfs is still mounted in
            // the same place.
            if (*c.tmpfsAt) ::close(::open((holder + "/" + c.tmpfsAt + "/remote").c_str(), O_CREAT | O_WRONLY, 0644));
            std::string problems;
            if (Trash(sandbox.trash()).moveToTrash(holder)) problems += "moved; ";
            if (readTestFile(holder + "/own.txt") != "own") problems += "the folder did not stay; ";
            if (*c.tmpfsAt && !statOf(holder + "/" + c.tmpfsAt + "/remote")) problems += "the tmpfs is not there; ";
            // a.txt with this content comes from the victim tree, so reading it through the bind
            // point shows the bind mount is still in place.
            if (*c.bindAt && readTestFile(holder + "/" + c.bindAt + "/a.txt") != "precious a")
                problems += "the bind mount is not there; ";
            reason = problems;
            return problems.empty() ? 0 : 1;
        });
        if (!result.supported) GTEST_SKIP() << result.reason;
        EXPECT_EQ(result.value, 0) << c.name << ": " << result.reason;
        // Without its mounts the folder moves.
        EXPECT_TRUE(Trash(sandbox.trash()).moveToTrash(holder)) << c.name;
    }
}

// An item on another file system goes to that file system's own trash, by
// rename; where none can be used it stays where it is.
struct OtherFileSystemCase {
    const char* name;
    // Prepares the top of the mounted file system; the uid is the test's.
    std::function<void(const std::string& top, const std::string& elsewhere)> prepare;
    const char* trashFolder;  // relative to the top, "%u" for the uid; "" when the item must stay
};

// Lets googletest print a case by its name instead of by its bytes.
void PrintTo(const OtherFileSystemCase& c, std::ostream* out) { *out << c.name; }

class TrashOnOtherFileSystemTest : public ::testing::TestWithParam<OtherFileSystemCase> {};

TEST_P(TrashOnOtherFileSystemTest, UsesOnlyATrashOnTheItemsFileSystem) {
    HomeSandbox sandbox;
    const std::string top = sandbox / "mnt";
    const std::string elsewhere = sandbox / "elsewhere";
    makeFolder(top);
    makeFolder(elsewhere);
    const OtherFileSystemCase& c = GetParam();
    // %u becomes the effective uid; for example, .Trash-%u with uid 1000 gives .Trash-1000.
    std::string trashFolder = c.trashFolder;
    if (size_t at = trashFolder.find("%u"); at != std::string::npos)
        trashFolder.replace(at, 2, std::to_string(::geteuid()));

    fx::ChildResult result = fx::inChild([&](std::string& reason) -> std::optional<int64_t> {
        if (!fx::privateMounts(reason)) return std::nullopt;
        // A tmpfs mounted over top puts the item on a file system other than the one holding the
        // home trash.
        if (::mount("tmpfs", top.c_str(), "tmpfs", 0, "size=4m,mode=0755") != 0) {
            reason = std::string("cannot mount a tmpfs: ") + std::strerror(errno);
            return std::nullopt;
        }
        ::mkdir((top + "/dir").c_str(), 0755);
        int fd = ::open((top + "/dir/item.txt").c_str(), O_CREAT | O_WRONLY | O_CLOEXEC, 0644);
        if (fd < 0 || ::write(fd, "item", 4) != 4) return std::nullopt;
        ::close(fd);
        c.prepare(top, elsewhere);
        // The inode is taken after prepare, so staying or moving is judged by identity, not by
        // name.
        const auto original = statOf(top + "/dir/item.txt");
        const std::string elsewhereBefore = treeFingerprint(elsewhere);

        auto placed = Trash(sandbox.trash()).moveToTrash(top + "/dir/item.txt");
        std::string problems;
        if (trashFolder.empty()) {
            if (placed) problems += "the item was placed in " + placed->trashFolder + "; ";
            auto still = statOf(top + "/dir/item.txt");
            if (!still || still->st_ino != original->st_ino) problems += "the item did not stay; ";
        } else {
            const std::string folder = top + "/" + trashFolder;
            if (!placed || placed->trashFolder != folder || placed->name != "item.txt")
                problems += "not placed in " + folder + "; ";
            auto moved = statOf(folder + "/files/item.txt");
            // The same inode and device mean the item was renamed within the tmpfs, not copied.
            if (!moved || moved->st_ino != original->st_ino || moved->st_dev != original->st_dev)
                problems += "not renamed into the trash; ";
            auto info = readInfo(folder + "/info/item.txt.trashinfo");
            // Here Path= is relative to the file system's top, unlike the absolute Path of the
            // home trash.
            if (!info || info->path != "dir/item.txt") problems += "info Path is not relative to the top; ";
            auto own = statOf(folder);
            // Any group or other permission bit on the trash folder counts as open.
            if (!own || (own->st_mode & 077) != 0) problems += "the trash folder is open to others; ";
        }
        // Both of these hold in every case: nothing falls back to the home trash, and no linked
        // folder is written through.
        if (statOf(sandbox.trash() + "/files/item.txt")) problems += "copied into the home trash; ";
        if (treeFingerprint(elsewhere) != elsewhereBefore) problems += "a linked folder was written; ";
        reason = problems;
        return problems.empty() ? 0 : 1;
    });
    if (!result.supported) GTEST_SKIP() << result.reason;
    EXPECT_EQ(result.value, 0) << result.reason;
}

// With no trash yet, .Trash-uid is made. A sticky shared .Trash is used through a per-uid
// subfolder. A shared .Trash without the sticky bit, or one that is a link, is passed over for
// .Trash-uid. In the last three cases .Trash-uid itself is unusable (a plain file, a link, a
// foreign owner), and the item stays. The final argument names each test after its case.
INSTANTIATE_TEST_SUITE_P(
    Tops, TrashOnOtherFileSystemTest,
    ::testing::Values(
        OtherFileSystemCase{"OwnTrashIsMade", [](const std::string&, const std::string&) {}, ".Trash-%u"},
        OtherFileSystemCase{"StickySharedTrash",
                            [](const std::string& top, const std::string&) {
                                ::mkdir((top + "/.Trash").c_str(), 0777);
                                ::chmod((top + "/.Trash").c_str(), 01777);
                            },
                            ".Trash/%u"},
        OtherFileSystemCase{"SharedTrashWithoutStickyBitIsSkipped",
                            [](const std::string& top, const std::string&) {
                                ::mkdir((top + "/.Trash").c_str(), 0777);
                                ::chmod((top + "/.Trash").c_str(), 0777);
                            },
                            ".Trash-%u"},
        OtherFileSystemCase{"SharedTrashThatIsALinkIsSkipped",
                            [](const std::string& top, const std::string& elsewhere) {
                                ::chmod(elsewhere.c_str(), 01777);
                                ::symlink(elsewhere.c_str(), (top + "/.Trash").c_str());
                            },
                            ".Trash-%u"},
        OtherFileSystemCase{"NoTrashCanBeMade",
                            [](const std::string& top, const std::string&) {
                                // A regular file takes the name, so the folder cannot be created
                                // and the item must stay.
                                const std::string own = top + "/.Trash-" + std::to_string(::geteuid());
                                ::close(::open(own.c_str(), O_CREAT | O_WRONLY | O_CLOEXEC, 0600));
                            },
                            ""},
        OtherFileSystemCase{"OwnTrashThatIsALinkIsNotFollowed",
                            [](const std::string& top, const std::string& elsewhere) {
                                // Unlike a shared .Trash that is a link, this one is not passed
                                // over for another folder; the item simply stays.
                                const std::string own = top + "/.Trash-" + std::to_string(::geteuid());
                                ::symlink(elsewhere.c_str(), own.c_str());
                            },
                            ""},
        OtherFileSystemCase{"OwnTrashOfAnotherOwnerIsNotUsed",
                            [](const std::string& top, const std::string&) {
                                // Owned by uid 65534, so it is not the user's own and the item
                                // stays.
                                const std::string own = top + "/.Trash-" + std::to_string(::geteuid());
                                ::mkdir(own.c_str(), 0700);
                                ::chown(own.c_str(), 65534, 65534);
                            },
                            ""}),
    [](const ::testing::TestParamInfo<OtherFileSystemCase>& info) { return std::string(info.param.name); });

}  // namespace
