// Python's plistlib as an independent reader and writer of the format.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

#include "platform/BinaryPlistSupport.h"
#include "support/ChildProcesses.h"
#include "support/TemporaryFolder.h"

using namespace spanwell;
using namespace spanwell::bplist;
using spanwell::testing::ProgramRun;
using spanwell::testing::pythonInterpreter;
using spanwell::testing::runProgram;
using spanwell::testing::TemporaryFolder;
using spanwell::testing::writeTestFile;

namespace {

// Prints a plist in one line: i<int> r<float> d<iso date> s<json string>,
// true/false, [..] and {key:..} in file order.
constexpr const char* printer = R"(
import datetime, json, plistlib, sys
def canon(v):
    if isinstance(v, bool): return 'true' if v else 'false'
    if isinstance(v, int): return 'i%d' % v
    if isinstance(v, float): return 'r' + repr(v)
    if isinstance(v, datetime.datetime): return 'd' + v.isoformat()
    if isinstance(v, str): return 's' + json.dumps(v)
    if isinstance(v, list): return '[' + ','.join(map(canon, v)) + ']'
    if isinstance(v, dict): return '{' + ','.join(json.dumps(k) + ':' + canon(x) for k, x in v.items()) + '}'
    raise TypeError(type(v))
with open(sys.argv[1], 'rb') as f:
    data = plistlib.load(f)
if len(sys.argv) > 2:  # a summary of a scan-like tree
    def walk(n):
        kids = n.get('children', [])
        return [1 + sum(walk(k)[0] for k in kids), n['bytes'] + sum(walk(k)[1] for k in kids)]
    print(walk(data))
else:
    print(canon(data))
)";

// A Python script that writes a binary plist of values at the edges. It has the earliest date,
// fractional seconds, integers at and past the signed 64-bit limits, text beyond ASCII, nesting,
// and a 300-character string and a 300-element list whose lengths need an extra count.
constexpr const char* maker = R"(
import datetime, plistlib, sys
value = {
    'old': datetime.datetime(1990, 5, 17, 12, 30, 15),
    'first': datetime.datetime(1, 1, 1),
    'fraction': datetime.datetime(2001, 1, 1, 0, 0, 1, 500000),
    'big': 2**64 - 1,
    'over': 2**63 + 1,
    'min': -2**63,
    'max': 2**63 - 1,
    'text': 'na\u00efve \u65e5\u672c \U0001F600',
    'nested': {'inner': {'list': [1, 2.5, True, False, '']}, 'empty': {}},
    'long': 'x' * 300,
    'range': list(range(300)),
}
with open(sys.argv[1], 'wb') as f:
    plistlib.dump(value, f, fmt=plistlib.FMT_BINARY)
)";

// Each test gets its own folder for the script and for the plist files it passes to Python.
class PlistOracle : public ::testing::Test {
protected:
    // Runs a Python script with arguments; returns its standard output, or
    // fails the test when Python fails.
    std::string python(const char* script, const std::vector<std::string>& arguments) {
        // The script goes to the same file on every call, so calls must run one after another.
        const std::string scriptPath = folder_ / "script.py";
        writeTestFile(scriptPath, script);
        std::vector<std::string> words{scriptPath};
        words.insert(words.end(), arguments.begin(), arguments.end());
        ProgramRun run = runProgram(pythonInterpreter(), words, true);
        // A nonzero status fails the test and shows Python's output, but the output is still
        // returned.
        EXPECT_EQ(run.status, 0) << run.output;
        // print adds a final newline, which the expected strings leave out.
        if (!run.output.empty() && run.output.back() == '\n') run.output.pop_back();
        return run.output;
    }

    // Always the same file name, so each save replaces the one before.
    std::string save(const std::vector<uint8_t>& bytes) {
        const std::string path = folder_ / "ours.plist";
        writeTestFile(path, std::string(bytes.begin(), bytes.end()));
        return path;
    }

    TemporaryFolder folder_;
};

Value str(std::string s) { return Value{std::move(s)}; }
Value i64(int64_t i) { return Value{i}; }

}  // namespace

// The printer shows dict keys in file order, so "b" before "a" shows that insertion order is kept.
// Text comes back JSON-escaped, with the emoji as a surrogate pair. Date counts seconds from
// 2001-01-01: Date{0} prints as 2001-01-01T00:00:00 and -63113904000 as 0001-01-01.
TEST_F(PlistOracle, PythonReadsWhatWeWrite) {
    Value::Array sixteen;
    // Sixteen elements, like the sixteen 'y's, go past the 15 that a binary plist marker can hold
    // in its low nibble, so the length is written as a separate integer after it.
    for (int i = 0; i < 16; ++i) sixteen.push_back(i64(i));
    Value doc{Value::Dict{
        {"text", str("caf\xC3\xA9 \xF0\x9F\x98\x80")},
        {"ascii", str("plain")},
        {"empty", str("")},
        {"long", str(std::string(16, 'y'))},
        {"ints", Value{Value::Array{i64(0), i64(255), i64(256), i64(65536), i64(INT64_MAX), i64(INT64_MIN), i64(-1)}}},
        {"unsigned", Value{Value::Array{Value{UINT64_MAX}, Value{(uint64_t{1} << 63) + 1}}}},
        {"reals", Value{Value::Array{Value{1.5}, Value{-0.0}, Value{1e300}}}},
        {"dates", Value{Value::Array{Value{Date{0}}, Value{Date{1.5}}, Value{Date{-335359785}},
                                     Value{Date{-63113904000}}}}},
        {"flags", Value{Value::Array{Value{true}, Value{false}}}},
        {"none", Value{Value::Array{}}},
        {"nothing", Value{Value::Dict{}}},
        {"sixteen", Value{sixteen}},
        {"nested", Value{Value::Dict{{"b", i64(2)}, {"a", Value{Value::Dict{{"deep", str("x")}}}}}}},
    }};
    EXPECT_EQ(python(printer, {save(encodeValue(doc))}),
              R"({"text":s"caf\u00e9 \ud83d\ude00","ascii":s"plain","empty":s"","long":s"yyyyyyyyyyyyyyyy",)"
              R"("ints":[i0,i255,i256,i65536,i9223372036854775807,i-9223372036854775808,i-1],)"
              R"("unsigned":[i18446744073709551615,i9223372036854775809],"reals":[r1.5,r-0.0,r1e+300],)"
              R"("dates":[d2001-01-01T00:00:00,d2001-01-01T00:00:01.500000,d1990-05-17T12:30:15,)"
              R"(d0001-01-01T00:00:00],"flags":[true,false],"none":[],"nothing":{},)"
              R"("sixteen":[i0,i1,i2,i3,i4,i5,i6,i7,i8,i9,i10,i11,i12,i13,i14,i15],)"
              R"("nested":{"b":i2,"a":{"deep":s"x"}}})");
}

TEST_F(PlistOracle, PythonReadsEveryReferenceSize) {
    // Numbering 10, 1000, 100,000 and 2^32 + 1 objects needs 1, 2, 4 and 8 bytes, so the writer is
    // led through each reference width.
    for (uint64_t maxObjects : {uint64_t{10}, uint64_t{1000}, uint64_t{100000}, (uint64_t{1} << 32) + 1}) {
        MemorySink sink;
        Writer w(sink, maxObjects);
        ObjectRef keys[] = {w.string("a"), w.string("b")};
        // Values refer to objects made earlier; the array's elements exist before the array, and
        // the array before the dict.
        ObjectRef values[] = {w.array(std::vector<ObjectRef>{w.integer(1), w.string("two")}), w.boolean(false)};
        ASSERT_TRUE(w.finish(w.dict(keys, values)));
        EXPECT_EQ(python(printer, {save(sink.bytes)}), R"({"a":[i1,s"two"],"b":false})") << maxObjects;
    }
}

TEST_F(PlistOracle, PythonReadsALargeScanTree) {
    // 1 + 40 + 40*40 + 40*40*4 nodes; the file needs 4-byte offsets and 2-byte refs.
    auto encode = [](Writer& w) {
        const char* names[] = {"id", "name", "bytes", "fileCount", "modified", "children"};
        std::vector<ObjectRef> keys;
        for (const char* n : names) keys.push_back(w.string(n));
        std::function<ObjectRef(const std::string&, int)> node = [&](const std::string& path, int depth) {
            std::vector<ObjectRef> kids;
            // Gives 40 children at depths 0 and 1, 4 at depth 2 and none at depth 3, so 1 + 40 +
            // 1,600 + 6,400 = 8,041 nodes.
            int fan = depth < 2 ? 40 : depth == 2 ? 4 : 0;
            for (int i = 0; i < fan; ++i) kids.push_back(node(path + "/folder " + std::to_string(i), depth + 1));
            std::string name = path.substr(path.rfind('/') + 1);
            ObjectRef values[] = {w.string(path), w.string(name), w.integer(1000 + depth), w.integer(fan),
                                  w.date(Date{6.0e8}), w.array(kids)};
            return w.dict(keys, values);
        };
        return node("/home/someone/with a longish path", 0);
    };
    MemorySink sink;
    ASSERT_TRUE(encodeDocument(sink, encode));
    ASSERT_GT(sink.bytes.size(), 65536u);
    // The binary plist trailer is the last 32 bytes, and the byte 26 from the end gives the size
    // of each offset: 4 here, since the file is past 64 KiB.
    EXPECT_EQ(sink.bytes[sink.bytes.size() - 26], 4);
    int nodes = 1 + 40 + 1600 + 6400;
    // Each node stores 1000 + depth as its bytes: 1000 for the root, 1001 for each of 40, 1002 for
    // each of 1,600 and 1003 for each of 6,400. Python's walk must give the same total.
    long bytes = 1000 + 40 * 1001L + 1600 * 1002L + 6400 * 1003L;
    // The extra argument makes the script print [node count, byte sum] instead of the whole tree.
    EXPECT_EQ(python(printer, {save(sink.bytes), "summary"}),
              "[" + std::to_string(nodes) + ", " + std::to_string(bytes) + "]");
}

TEST_F(PlistOracle, WeReadWhatPythonWrites) {
    const std::string path = folder_ / "theirs.plist";
    python(maker, {path});
    std::ifstream in(path, std::ios::binary);
    std::vector<uint8_t> bytes{std::istreambuf_iterator<char>(in), {}};
    Value::Array range;
    for (int i = 0; i < 300; ++i) range.push_back(i64(i));
    // plistlib writes the keys sorted.
    Value expected{Value::Dict{
        {"big", Value{UINT64_MAX}},
        {"first", Value{Date{-63113904000}}},
        {"fraction", Value{Date{1.5}}},
        {"long", str(std::string(300, 'x'))},
        {"max", i64(INT64_MAX)},
        {"min", i64(INT64_MIN)},
        {"nested", Value{Value::Dict{{"empty", Value{Value::Dict{}}},
                                     {"inner", Value{Value::Dict{{"list", Value{Value::Array{
                                                                              i64(1), Value{2.5}, Value{true},
                                                                              Value{false}, str("")}}}}}}}}},
        {"old", Value{Date{-335359785}}},
        {"over", Value{(uint64_t{1} << 63) + 1}},
        {"range", Value{range}},
        {"text", str("na\xC3\xAFve \xE6\x97\xA5\xE6\x9C\xAC \xF0\x9F\x98\x80")},
    }};
    // decodeValue must rebuild the whole tree, with 2^64 − 1 and 2^63 + 1 kept as unsigned values.
    EXPECT_EQ(decodeValue(bytes), expected);
    auto reader = Reader::open(bytes);
    ASSERT_TRUE(reader);
    auto top = reader->dict(reader->top());
    ASSERT_TRUE(top);
    EXPECT_EQ(reader->unsignedInteger(*top->find("big")), UINT64_MAX);
    // 2^64 − 1 does not fit a signed integer, so integer returns nothing rather than a wrapped
    // number.
    EXPECT_EQ(reader->integer(*top->find("big")), std::nullopt);
    EXPECT_EQ(reader->integer(*top->find("min")), INT64_MIN);
    EXPECT_EQ(reader->date(*top->find("old")), Date{-335359785});
}
