/*
 * Tests a settings store that keeps typed values in a JSON file. They check that each value type
 * survives the file, that reads tell an absent key from one of another type, that typed entries
 * clamp or fall back to their defaults, that damaged files are moved aside, that files the store
 * can't judge are left untouched, and that threads, processes and several stores writing one file
 * lose no key. The fixture gives each test a fresh folder and a path in it. Tests write with set,
 * put or remove and then open a new Settings on the same path, so the check sees only what reached
 * the disk.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <limits>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/Settings.h"
#include "support/TemporaryFolder.h"

using namespace spanwell;
using spanwell::testing::readTestFile;
using spanwell::testing::ScopedEnvironmentVariable;
using spanwell::testing::TemporaryFolder;
using spanwell::testing::writeTestFile;

namespace spanwell {

// Readable failure messages.
void PrintTo(const UntypedSetting& value, std::ostream* out) { *out << "untyped " << value.json; }
// gtest finds these PrintTo overloads by argument-dependent lookup in the spanwell namespace, so a
// failing EXPECT_EQ prints the JSON text or the seconds rather than raw bytes.
void PrintTo(const Date& date, std::ostream* out) { *out << "date " << date.seconds; }

}  // namespace spanwell

namespace {

// Fixture shared by every test below.
class SettingsTest : public ::testing::Test {
protected:
    // Parses the file directly, bypassing Settings, to check how values are stored. A missing file
    // gives the empty string, which nlohmann::json::parse rejects by throwing, so the test fails.
    nlohmann::json fileAsJSON() const { return nlohmann::json::parse(readTestFile(path).value_or("")); }

    TemporaryFolder tmp;
    // Declared after tmp, so tmp is built first: members are initialised in declaration order.
    std::string path = tmp / "settings.json";
};

// Holds bytes that do not form valid UTF-8, so the round trips below check that text and path
// lists keep such bytes exactly.
const std::string notUTF8 = "/home/u/caf\xE9\xFF";

// Covers each kind of SettingValue with edge values: the lowest int64, the smallest subnormal
// double, empty text, an empty list, quote, backslash and newline escapes, a fractional date and
// Date::distantPast.
const SettingValues everyType = {
    {"useTrash", true},
    {"scanOnLaunch", false},
    {"autoCleanThresholdGB", std::int64_t{20}},
    {"lastDirectoryCount", std::numeric_limits<std::int64_t>::min()},
    {"menuBarRate", 2.0},
    {"tiny", 5e-324},
    {"scanSchedule", std::string("weekly")},
    {"emptyText", std::string()},
    {"rawText", notUTF8},
    {"excludedPaths", std::vector<std::string>{"/home/u/VMs", notUTF8, "caf\xC3\xA9 \"\\\n"}},
    {"noPaths", std::vector<std::string>{}},
    {"lastScheduledScan", Date{755000000.125}},
    {"distantPast", Date::distantPast()},
};

}  // namespace

// The inner scope destroys the first store, so the reopened store can only know what was written
// to disk.
TEST_F(SettingsTest, EveryTypeRoundTripsThroughTheFile) {
    {
        Settings settings(path);
        EXPECT_EQ(settings.fileState(), Settings::FileState::missing);
        // set returns true only when the value was saved. The streamed key names the failing
        // entry.
        for (const auto& [key, value] : everyType) EXPECT_TRUE(settings.set(key, value)) << key;
        EXPECT_EQ(settings.all(), everyType);
    }
    Settings reopened(path);
    EXPECT_EQ(reopened.fileState(), Settings::FileState::loaded);
    EXPECT_EQ(reopened.all(), everyType);
    // Element 1 is the non-UTF-8 path, checked byte for byte after the reload.
    EXPECT_EQ(reopened.read<std::vector<std::string>>("excludedPaths").value[1], notUTF8);
    EXPECT_EQ(reopened.read<Date>("lastScheduledScan").value, Date{755000000.125});
}

// An integer 3, a real 3.0 and Date{3} must not collapse into one type. In the file they appear as
// an integer, a float and an object.
TEST_F(SettingsTest, IntegerRealAndDateStayDistinct) {
    {
        Settings settings(path);
        settings.set("integer", std::int64_t{3});
        settings.set("real", 3.0);
        settings.set("date", Date{3});
    }
    nlohmann::json file = fileAsJSON();
    EXPECT_TRUE(file["integer"].is_number_integer());
    EXPECT_TRUE(file["real"].is_number_float());
    EXPECT_TRUE(file["date"].is_object());

    Settings reopened(path);
    EXPECT_EQ(reopened.read<std::int64_t>("integer").state, SettingState::value);
    // No widening: an integer read as a double is wrongType, not 3.0.
    EXPECT_EQ(reopened.read<double>("integer").state, SettingState::wrongType);
    EXPECT_EQ(reopened.read<double>("real").state, SettingState::value);
    EXPECT_EQ(reopened.read<std::int64_t>("real").state, SettingState::wrongType);
    EXPECT_EQ(reopened.read<Date>("date").state, SettingState::value);
    EXPECT_EQ(reopened.read<double>("date").state, SettingState::wrongType);
}

TEST_F(SettingsTest, AbsentIsToldFromAnotherType) {
    Settings settings(path);
    settings.set("count", std::int64_t{7});
    settings.set("name", "a literal is text, not a Boolean");

    SettingRead<bool> absent = settings.read<bool>("useTrash");
    EXPECT_EQ(absent.state, SettingState::absent);
    // On absent, valueOr returns the fallback.
    EXPECT_TRUE(absent.valueOr(true));

    SettingRead<std::string> wrong = settings.read<std::string>("count");
    EXPECT_EQ(wrong.state, SettingState::wrongType);
    EXPECT_EQ(wrong.valueOr("fallback"), "fallback");
    // value returns the stored variant whatever type a read asked for, so the wrong-type read left
    // the entry intact.
    EXPECT_EQ(settings.value("count"), SettingValue(std::int64_t{7}));

    EXPECT_EQ(settings.read<std::string>("name").state, SettingState::value);
    EXPECT_EQ(settings.read<bool>("name").state, SettingState::wrongType);

    EXPECT_TRUE(settings.remove("count"));
    EXPECT_EQ(settings.read<std::int64_t>("count").state, SettingState::absent);
    // Removing a key that is already gone still returns true: the result reports success, not
    // change.
    EXPECT_TRUE(settings.remove("count"));
    // A fresh store on the file confirms the removal was saved.
    EXPECT_FALSE(Settings(path).value("count").has_value());
}

// A number entry reads an integer or a real within its range; a number
// beyond it reads as the nearer bound, anything else as the default.
TEST_F(SettingsTest, ACountEntryReadsAWholeNumberOfZeroOrMore) {
    // Entry with key "count" and default 7.
    constexpr CountSetting count{"count", 7};
    struct Case {
        const char* name;
        std::optional<SettingValue> stored;
        std::int64_t reads;
    };
    // Traces: 2500.9 truncates to 2500; -4 and -1.5 clamp to 0; 1e300 clamps to the int64 maximum;
    // text "12" and true are not numbers, so they read as the default 7.
    const std::vector<Case> cases{
        {"absent", std::nullopt, 7},
        {"an integer", SettingValue(std::int64_t{120000}), 120000},
        {"a negative integer", SettingValue(std::int64_t{-4}), 0},
        {"a real", SettingValue(2500.9), 2500},
        {"a negative real", SettingValue(-1.5), 0},
        {"a real beyond any count", SettingValue(1e300), std::numeric_limits<std::int64_t>::max()},
        {"text", SettingValue(std::string("12")), 7},
        {"a Boolean", SettingValue(true), 7},
    };
    Settings settings(path);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // set stores the raw value, bypassing the clamping put applies. The absent case removes
        // the key instead.
        if (c.stored) ASSERT_TRUE(settings.set(count.key, *c.stored));
        else settings.remove(count.key);
        EXPECT_EQ(settings.get(count), c.reads);
    }
    // A count is written as an integer, never below 0.
    ASSERT_TRUE(settings.put(count, std::int64_t{-9}));
    // put clamped -9 to 0 and wrote it as an integer, as a fresh store shows.
    EXPECT_EQ(Settings(path).value(count.key), SettingValue(std::int64_t{0}));
    ASSERT_TRUE(settings.put(count, std::int64_t{350000}));
    EXPECT_EQ(Settings(path).value(count.key), SettingValue(std::int64_t{350000}));
}

TEST_F(SettingsTest, ANumberEntryReadsWithinItsRange) {
    // Default 15, range 5 to 100.
    constexpr NumberSetting level{"level", 15.0, 5.0, 100.0};
    struct Case {
        const char* name;
        std::optional<SettingValue> stored;
        double reads;
    };
    // Traces: 1e300 and the int64 maximum read as 100; -3.0 and -40 read as 5; text "20" and true
    // read as the default 15.
    const std::vector<Case> cases{
        {"absent", std::nullopt, 15},
        {"a real within the range", SettingValue(12.7), 12.7},
        {"an integer within the range", SettingValue(std::int64_t{20}), 20},
        {"the bounds themselves", SettingValue(5.0), 5},
        {"far beyond the end", SettingValue(1e300), 100},
        {"a large integer", SettingValue(std::numeric_limits<std::int64_t>::max()), 100},
        {"below the start", SettingValue(-3.0), 5},
        {"a negative integer", SettingValue(std::int64_t{-40}), 5},
        {"text", SettingValue(std::string("20")), 15},
        {"a Boolean", SettingValue(true), 15},
    };
    Settings settings(path);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.stored) ASSERT_TRUE(settings.set(level.key, *c.stored));
        else settings.remove(level.key);
        EXPECT_EQ(settings.get(level), c.reads);
    }
    // What is written is within the range too.
    ASSERT_TRUE(settings.put(level, 250.0));
    EXPECT_EQ(settings.value(level.key), SettingValue(100.0));
    ASSERT_TRUE(settings.put(level, 35.0));
    EXPECT_EQ(Settings(path).value(level.key), SettingValue(35.0));
}

TEST_F(SettingsTest, EntriesOfTheOtherKindsReadTheirTypeOrTheirDefault) {
    // With nothing stored, a BoolSetting reads its default, a DateSetting nullopt and a
    // TextListSetting an empty list.
    constexpr BoolSetting on{"on", true};
    constexpr BoolSetting off{"off", false};
    constexpr DateSetting when{"when"};
    constexpr TextListSetting names{"names"};
    Settings settings(path);
    EXPECT_TRUE(settings.get(on));
    EXPECT_FALSE(settings.get(off));
    EXPECT_EQ(settings.get(when), std::nullopt);
    EXPECT_TRUE(settings.get(names).empty());

    // Another type reads as the default.
    settings.set("on", std::int64_t{0});
    // The text "true" is not a Boolean, so off still reads false.
    settings.set("off", std::string("true"));
    // A real is not a date, so when stays nullopt.
    settings.set("when", 12.0);
    settings.set("names", std::string("a"));
    EXPECT_TRUE(settings.get(on));
    EXPECT_FALSE(settings.get(off));
    EXPECT_EQ(settings.get(when), std::nullopt);
    EXPECT_TRUE(settings.get(names).empty());

    // Written through the entry, read back with the entry's type.
    ASSERT_TRUE(settings.put(on, false));
    ASSERT_TRUE(settings.put(off, true));
    ASSERT_TRUE(settings.put(when, Date{40.0}));
    ASSERT_TRUE(settings.put(names, std::vector<std::string>{"a", "b"}));
    // A new store proves that each put reached the file.
    Settings reread(path);
    EXPECT_FALSE(reread.get(on));
    EXPECT_TRUE(reread.get(off));
    EXPECT_EQ(reread.get(when), std::optional<Date>(Date{40.0}));
    EXPECT_EQ(reread.get(names), (std::vector<std::string>{"a", "b"}));
    // put wrote a real Boolean, so an untyped read of the key reports value.
    EXPECT_EQ(reread.read<bool>("on").state, SettingState::value);
}

// Shapes with no typed form: null, nested objects, a "date" object holding text, a mixed list, an
// integer above the int64 maximum and a bytes object holding 256. Each must be kept as raw JSON
// and written back unchanged.
TEST_F(SettingsTest, UnknownShapesAreKeptOnRewrite) {
    const char* foreign = R"({
        "nothing": null,
        "nested": {"a": [1, {"b": "c"}], "date": 2},
        "dateOfText": {"date": "tomorrow"},
        "mixedList": ["a", 1],
        "huge": 18446744073709551615,
        "badBytes": {"bytes": [256]},
        "useTrash": true
    })";
    writeTestFile(path, foreign);
    nlohmann::json before = nlohmann::json::parse(foreign);
    {
        Settings settings(path);
        EXPECT_EQ(settings.fileState(), Settings::FileState::loaded);
        EXPECT_EQ(settings.read<bool>("useTrash").state, SettingState::value);
        for (const char* key : {"nothing", "nested", "dateOfText", "mixedList", "huge", "badBytes"}) {
            SCOPED_TRACE(key);
            std::optional<SettingValue> raw = settings.value(key);
            ASSERT_TRUE(raw && std::holds_alternative<UntypedSetting>(*raw));
            // Compares parsed JSON, not text, since spacing can differ after the store
            // reserialises it.
            EXPECT_EQ(nlohmann::json::parse(std::get<UntypedSetting>(*raw).json), before[key]);
            // Untyped values never read as a typed value, even the all-digit "huge".
            EXPECT_EQ(settings.read<std::int64_t>(key).state, SettingState::wrongType);
        }
        ASSERT_TRUE(settings.set("useTrash", false));
    }
    nlohmann::json after = fileAsJSON();
    before["useTrash"] = false;
    // The whole file must match, with only useTrash changed.
    EXPECT_EQ(after, before);
}

TEST_F(SettingsTest, ValuesTheFileCannotHoldAreRefused) {
    Settings settings(path);
    ASSERT_TRUE(settings.set("rate", 1.5));
    // JSON has no NaN or infinity, and "{not json" does not parse, so each set must fail.
    for (SettingValue bad : {SettingValue(std::nan("")), SettingValue(INFINITY), SettingValue(Date{NAN}),
                             SettingValue(UntypedSetting{"{not json"})})
        EXPECT_FALSE(settings.set("rate", bad));
    // A key that is not valid UTF-8 is refused as well.
    EXPECT_FALSE(settings.set("bad\xFFkey", true));
    // Refused sets change neither memory nor the file: only the first value remains.
    EXPECT_EQ(settings.all(), (SettingValues{{"rate", 1.5}}));
    EXPECT_EQ(Settings(path).all(), (SettingValues{{"rate", 1.5}}));

    // A value of known shape handed over as raw JSON is stored with its type.
    ASSERT_TRUE(settings.set("flag", UntypedSetting{" true "}));
    EXPECT_EQ(settings.read<bool>("flag").state, SettingState::value);
}

TEST_F(SettingsTest, DamagedFileIsKeptAsideAndNeverOverwritten) {
    // Cases: cut-off JSON, a top-level list, an empty file, top-level text, a string holding a
    // non-UTF-8 byte, and nesting 300 deep.
    const std::string damaged[] = {
        "{\"useTrash\": tru",
        "[\"a list at the top\"]",
        "",
        "\"text\"",
        "{\"a\": \"\xFF\"}",
        "{\"deep\": " + std::string(300, '[') + std::string(300, ']') + "}",
    };
    for (const std::string& content : damaged) {
        SCOPED_TRACE(content.substr(0, 20));
        TemporaryFolder folder;
        std::string file = folder / "settings.json";
        writeTestFile(file, content);
        // An older .corrupt file already exists, so the new damaged file must go to .corrupt.1 and
        // leave the older one as it is.
        writeTestFile(file + ".corrupt", "an earlier damaged file");
        Settings settings(file);
        EXPECT_EQ(settings.fileState(), Settings::FileState::setAside);
        EXPECT_TRUE(settings.all().empty());
        // The damaged file is moved away, not copied, so the path no longer exists.
        EXPECT_EQ(access(file.c_str(), F_OK), -1);
        EXPECT_EQ(readTestFile(file + ".corrupt.1"), content);

        ASSERT_TRUE(settings.set("useTrash", false));
        // After the set-aside, a write starts a new file holding only the new key.
        EXPECT_EQ(Settings(file).all(), (SettingValues{{"useTrash", false}}));
        EXPECT_EQ(readTestFile(file + ".corrupt"), "an earlier damaged file");
        EXPECT_EQ(readTestFile(file + ".corrupt.1"), content);
    }
}

TEST_F(SettingsTest, UnreadableFileIsLeftAloneAndChangesStayInMemory) {
    writeTestFile(tmp / "real.json", R"({"useTrash": true})");
    struct Case {
        const char* name;
        // A plain function pointer works because the lambdas capture nothing.
        void (*make)(const std::string& path, const std::string& real);
    } cases[] = {
        {"symbolic link", [](const std::string& p, const std::string& real) { symlink(real.c_str(), p.c_str()); }},
        {"folder", [](const std::string& p, const std::string&) { mkdir(p.c_str(), 0700); }},
        {"fifo", [](const std::string& p, const std::string&) { mkfifo(p.c_str(), 0600); }},
        // Far larger than any settings file: not ours to judge, let alone to replace.
        {"large", [](const std::string& p, const std::string&) { writeTestFile(p, std::string(5 << 20, ' ') + "{}"); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string file = tmp / (std::string(c.name) + ".json");
        c.make(file, tmp / "real.json");
        // lstat examines the link itself, not its target, so replacing the link would show.
        struct stat before {};
        ASSERT_EQ(lstat(file.c_str(), &before), 0);

        Settings settings(file);
        EXPECT_EQ(settings.fileState(), Settings::FileState::unreadable);
        EXPECT_FALSE(settings.set("useTrash", false));
        // The write failed, but the change is still read back from memory.
        EXPECT_EQ(settings.read<bool>("useTrash").value, false);

        struct stat after {};
        ASSERT_EQ(lstat(file.c_str(), &after), 0);
        // Same inode and mode: nothing was replaced or recreated at this path.
        EXPECT_EQ(after.st_ino, before.st_ino);
        EXPECT_EQ(after.st_mode, before.st_mode);
        // Unlike a damaged file, nothing is set aside.
        EXPECT_EQ(access((file + ".corrupt").c_str(), F_OK), -1);
    }
    // The link target was neither written nor followed for writing.
    EXPECT_EQ(readTestFile(tmp / "real.json"), R"({"useTrash": true})");
}

// The parent folder is missing, so the write fails. Once the folder exists, setting the same value
// must still write it, so an unchanged value must not be skipped after a failed save.
TEST_F(SettingsTest, FailedWriteIsRetriedEvenForTheSameValue) {
    std::string file = tmp / "later/settings.json";
    Settings settings(file);
    EXPECT_FALSE(settings.set("useTrash", true));
    EXPECT_EQ(settings.read<bool>("useTrash").value, true);

    ASSERT_EQ(mkdir((tmp / "later").c_str(), 0700), 0);
    EXPECT_TRUE(settings.set("useTrash", true));
    EXPECT_EQ(Settings(file).all(), (SettingValues{{"useTrash", true}}));
}

// 6 threads each set 20 distinct keys, 120 in all. Each set saves the file, and a reopened store
// must hold every key.
TEST_F(SettingsTest, ConcurrentSettersLoseNoKey) {
    constexpr int threads = 6, keysPerThread = 20;
    {
        Settings settings(path);
        std::vector<std::thread> setters;
        for (int t = 0; t < threads; ++t)
            setters.emplace_back([&settings, t] {
                for (int k = 0; k < keysPerThread; ++k)
                    settings.set("key " + std::to_string(t) + "." + std::to_string(k), std::int64_t{t * 100 + k});
            });
        for (std::thread& setter : setters) setter.join();
    }
    SettingValues stored = Settings(path).all();
    ASSERT_EQ(stored.size(), static_cast<size_t>(threads * keysPerThread));
    for (int t = 0; t < threads; ++t)
        for (int k = 0; k < keysPerThread; ++k)
            EXPECT_EQ(stored["key " + std::to_string(t) + "." + std::to_string(k)],
                      SettingValue(std::int64_t{t * 100 + k}));
}

// The callback reads the store from inside the notification, so the store must allow that call
// during it.
TEST_F(SettingsTest, ObserversHearEachChangeAndMayReadTheStore) {
    Settings settings(path);
    std::vector<std::string> heard;
    // The returned id is what removeObserver takes.
    int id = settings.addObserver([&](const std::string& key) {
        heard.push_back(key + "=" + std::to_string(settings.read<std::int64_t>(key).valueOr(-1)));
    });
    settings.set("a", std::int64_t{1});
    settings.set("a", std::int64_t{1});  // no change
    settings.set("b", std::int64_t{2});
    settings.remove("a");
    settings.remove("a");  // nothing to remove
    settings.removeObserver(id);
    settings.set("c", std::int64_t{3});
    // Trace: a=1 is heard; the repeat changes nothing, so it is not heard; b=2 is heard; removing
    // a is heard, and the read inside it gives absent, hence -1; the second remove and the set
    // after removeObserver are not heard.
    EXPECT_EQ(heard, (std::vector<std::string>{"a=1", "b=2", "a=-1"}));
}

TEST_F(SettingsTest, StoresSharingAFileKeepEachOthersChangesAndSeeThem) {
    writeTestFile(path, R"({"useTrash": true, "scanSchedule": "weekly"})");
    Settings application(path);
    // Both stores loaded the same file. Each write must merge with what is on disk, not overwrite
    // it with a stale copy.
    Settings driver(path);  // loaded the same file; its copy goes stale below
    ASSERT_EQ(driver.read<bool>("useTrash").value, true);

    ASSERT_TRUE(application.set("useTrash", false));
    ASSERT_TRUE(driver.set("lastDirectoryCount", std::int64_t{1234}));
    ASSERT_TRUE(application.remove("scanSchedule"));
    ASSERT_TRUE(driver.set("excludedPaths", std::vector<std::string>{"/home/u/VMs"}));

    const SettingValues expected = {
        {"useTrash", false},
        {"lastDirectoryCount", std::int64_t{1234}},
        {"excludedPaths", std::vector<std::string>{"/home/u/VMs"}},
    };
    // The interleaved writes combine: useTrash is false, scanSchedule is gone, and the driver's
    // two keys are present.
    EXPECT_EQ(Settings(path).all(), expected);
    EXPECT_EQ(application.all(), expected);
    EXPECT_EQ(driver.all(), expected);
    // Each store also sees the other's writes, not only the file.
    EXPECT_EQ(driver.read<bool>("useTrash").value, false);
    EXPECT_EQ(application.read<std::int64_t>("lastDirectoryCount").value, 1234);
}

// By the time second sets the value, the file already holds it, so second finds no change and
// notifies no observer.
TEST_F(SettingsTest, SettingTheValueAnotherStoreAlreadyWroteIsNoChange) {
    Settings first(path), second(path);
    ASSERT_TRUE(second.read<bool>("useTrash").state == SettingState::absent);
    std::vector<std::string> heard;
    second.addObserver([&](const std::string& key) { heard.push_back(key); });
    ASSERT_TRUE(first.set("useTrash", false));
    ASSERT_TRUE(second.set("useTrash", false));
    EXPECT_TRUE(heard.empty());
    ASSERT_TRUE(first.remove("useTrash"));
    ASSERT_TRUE(second.remove("useTrash"));
    EXPECT_TRUE(heard.empty());
}

// Both contents have the same length and the old times are restored, so the size and modification
// time are unchanged. The store must still notice the edit.
TEST_F(SettingsTest, AFileEditedInPlaceToTheSameSizeIsReadAgain) {
    writeTestFile(path, R"({"rate": 1})");
    struct stat first {};
    ASSERT_EQ(stat(path.c_str(), &first), 0);
    Settings settings(path);
    ASSERT_EQ(settings.read<std::int64_t>("rate").value, 1);

    // Same inode, same size, and the old modification time put back: only
    // the change time, or a read too soon after the change to trust, tells.
    writeTestFile(path, R"({"rate": 2})");
    // utimensat takes the access time first, then the modification time.
    timespec times[2] = {first.st_atim, first.st_mtim};
    ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
    EXPECT_EQ(settings.read<std::int64_t>("rate").value, 2);
}

// The file is damaged by a direct write after the store saved it. With no earlier .corrupt file,
// the set-aside goes to .corrupt itself.
TEST_F(SettingsTest, AFileDamagedByAnotherWriterIsSetAsideWhenNextRead) {
    Settings settings(path);
    ASSERT_TRUE(settings.set("useTrash", false));
    writeTestFile(path, "{\"useTrash\": tru");
    EXPECT_TRUE(settings.all().empty());
    EXPECT_EQ(settings.fileState(), Settings::FileState::setAside);
    EXPECT_EQ(readTestFile(path + ".corrupt"), "{\"useTrash\": tru");
    ASSERT_TRUE(settings.set("scanOnLaunch", true));
    EXPECT_EQ(Settings(path).all(), (SettingValues{{"scanOnLaunch", true}}));
}

// 4 child processes each set 25 keys through their own store; with the parent's "before", 101 keys
// are expected.
TEST_F(SettingsTest, ProcessesSettingAtOnceLoseNoKey) {
    constexpr int processes = 4, keysPerProcess = 25;
    Settings parent(path);
    ASSERT_TRUE(parent.set("before", true));
    std::vector<pid_t> children;
    for (int p = 0; p < processes; ++p) {
        pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            // Each process has its own store, as the application and the driver do.
            Settings own(path);
            bool allSaved = true;
            for (int k = 0; k < keysPerProcess; ++k)
                allSaved &= own.set("key " + std::to_string(p) + "." + std::to_string(k), std::int64_t{p * 100 + k});
            // _exit ends the child without running exit handlers and static destructors copied
            // from the parent; the status reports whether every set was saved.
            _exit(allSaved ? 0 : 1);
        }
        children.push_back(child);
    }
    for (pid_t child : children) {
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
    // The parent's store must reread the file to see the children's keys.
    SettingValues stored = parent.all();
    EXPECT_EQ(stored.size(), static_cast<size_t>(processes * keysPerProcess + 1));
    for (int p = 0; p < processes; ++p)
        for (int k = 0; k < keysPerProcess; ++k)
            EXPECT_EQ(stored["key " + std::to_string(p) + "." + std::to_string(k)],
                      SettingValue(std::int64_t{p * 100 + k}));
}

TEST_F(SettingsTest, SharedStoreLivesInTheConfigFolder) {
    // The shared store opens at its first use in the process; no other test uses it.
    ScopedEnvironmentVariable home("HOME", tmp / "home");
    ScopedEnvironmentVariable config("XDG_CONFIG_HOME", tmp / "config");
    Settings* fromThread = nullptr;
    // Another thread races the main thread to the first call. Both must get the same object.
    std::thread other([&] { fromThread = &Settings::shared(); });
    Settings& shared = Settings::shared();
    other.join();
    EXPECT_EQ(&shared, fromThread);
    // The path is built from XDG_CONFIG_HOME, not from HOME.
    EXPECT_EQ(shared.filePath(), tmp / "config/Ostrel/settings.json");
    // Its folder comes with its first write, not with a reading.
    EXPECT_FALSE(shared.value("useTrash").has_value());
    struct stat status {};
    // Reading did not create the folder.
    EXPECT_NE(stat((tmp / "config/Ostrel").c_str(), &status), 0);
    EXPECT_TRUE(shared.set("useTrash", false));
    // Saved as two-space indented JSON with a final newline.
    EXPECT_EQ(readTestFile(tmp / "config/Ostrel/settings.json"), std::optional<std::string>("{\n  \"useTrash\": false\n}\n"));
}

// A store that makes its folder, as the shared one does: reading makes none;
// the first write makes the missing ones, mode 0700 whatever the umask, and
// leaves existing ones as they are.
TEST_F(SettingsTest, TheFolderIsMadeByTheFirstWriteNotByAReading) {
    // An existing folder with mode 0755, which the write must leave alone.
    ASSERT_EQ(mkdir((tmp / "config").c_str(), 0755), 0);
    const std::string folder = tmp / "config/Ostrel/deeper";
    // The second argument makes the store create missing folders when it writes.
    Settings settings(folder + "/settings.json", true);
    EXPECT_FALSE(settings.value("useTrash").has_value());
    EXPECT_EQ(settings.fileState(), Settings::FileState::missing);
    struct stat status {};
    EXPECT_NE(stat((tmp / "config/Ostrel").c_str(), &status), 0);

    // With umask 0277 a plain mkdir of 0700 gives 0500, so mode 0700 below shows that the store
    // sets the mode itself.
    const mode_t old = umask(0277);
    const bool written = settings.set("useTrash", false);
    umask(old);
    ASSERT_TRUE(written);
    // Both folders the write created have mode 0700.
    for (const std::string& made : {tmp / "config/Ostrel", folder}) {
        ASSERT_EQ(stat(made.c_str(), &status), 0) << made;
        EXPECT_EQ(status.st_mode & 07777, 0700u) << made;
    }
    ASSERT_EQ(stat((tmp / "config").c_str(), &status), 0);
    // The folder that already existed keeps 0755.
    EXPECT_EQ(status.st_mode & 07777, 0755u);
    EXPECT_EQ(Settings(folder + "/settings.json").value("useTrash"), SettingValue(false));
}
