/*
 * Tests parseXmlPlist, the XML property-list reader, on hand-written documents, damaged ones, size
 * and depth limits, and files written by Python's plistlib. Results are bplist::Value trees
 * compared whole, so entry order, value kind and exact numeric type all matter, and every rejected
 * document here gives nullopt. The last test ties the XML reader to bplist::decodeValue by
 * requiring both to give the same Value for one plistlib value written in both formats.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>
#include <limits>
#include <string>

#include "platform/BinaryPlistSupport.h"
#include "platform/XmlPlist.h"
#include "services/ProcessRunner.h"
#include "support/TemporaryFolder.h"
#include "support/TableRowName.h"

using namespace spanwell;
using bplist::DictEntry;
using bplist::Value;

namespace {

// Wraps a body in the usual declaration, DOCTYPE and plist root, so tests need to write only the
// value.
std::string plist(const std::string& body) {
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
           "<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" "
           "\"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">\n"
           "<plist version=\"1.0\">\n" +
           body + "\n</plist>\n";
}

// Value::Dict keeps entries in the order given, which the duplicate-key case depends on.
Value dict(Value::Dict entries) { return Value{std::move(entries)}; }

}  // namespace

TEST(XmlPlist, ReadsEveryValueKind) {
    // Strings mix entity and character references, CDATA, and both CRLF and lone CR line ends,
    // which come out as LF. <false></false> is accepted like <false/>.
    std::string text = plist(R"(<dict>
  <!-- a comment between entries -->
  <key>Label</key>
  <string>com.example.agent &amp; &lt;co&gt; &#233;&#x1F600;</string>
  <key>Cdata</key><string><![CDATA[<raw> & kept]]></string>
  <key>Lines</key><string>a)" "\r\n" R"(b)" "\r" R"(c</string>
  <key>Empty</key><string/>
  <key>RunAtLoad</key><true/>
  <key>KeepAlive</key><false></false>
  <key>Numbers</key>
  <array>
    <integer>42</integer><integer> -7 </integer><integer>0x1F</integer>
    <integer>-9223372036854775808</integer><integer>18446744073709551615</integer>
    <real>2.5</real><real>-1e3</real><real>+0.25</real>
  </array>
  <key>When</key><date>2001-01-02T00:00:01Z</date>
  <key>Epoch</key><date>1970-01-01T00:00:00Z</date>
  <key>Nested</key><dict><key>Inner</key><array/></dict>
  <key>NoKeys</key><dict/>
</dict>)");
    // Integers allow surrounding blanks and a 0x prefix (0x1F is 31). Both 64-bit ends are kept,
    // with the unsigned maximum stored as uint64_t. Reals accept exponents and a leading plus.
    Value expected = dict({
        {"Label", Value{std::string("com.example.agent & <co> \xC3\xA9\xF0\x9F\x98\x80")}},
        {"Cdata", Value{std::string("<raw> & kept")}},
        {"Lines", Value{std::string("a\nb\nc")}},
        {"Empty", Value{std::string()}},
        {"RunAtLoad", Value{true}},
        {"KeepAlive", Value{false}},
        {"Numbers", Value{Value::Array{Value{int64_t{42}}, Value{int64_t{-7}}, Value{int64_t{31}},
                                       Value{std::numeric_limits<int64_t>::min()},
                                       Value{std::numeric_limits<uint64_t>::max()}, Value{2.5}, Value{-1000.0},
                                       Value{0.25}}}},
        {"When", Value{Date{86401}}},
        {"Epoch", Value{Date::fromUnix(0)}},
        {"Nested", dict({{"Inner", Value{Value::Array{}}}})},
        {"NoKeys", dict({})},
    });
    EXPECT_EQ(parseXmlPlist(text), expected);
}

TEST(XmlPlist, MinimalDocumentsParse) {
    // A byte-order mark, a missing prolog, single-quoted lower-case utf-8, other processing
    // instructions and a trailing comment are all tolerated, and duplicate keys are both kept.
    struct Case {
        const char* name;
        std::string text;
        Value expected;
    } cases[] = {
        {"no declaration or doctype", "<plist><string>x</string></plist>", Value{std::string("x")}},
        {"byte-order mark", "\xEF\xBB\xBF<plist><true/></plist>", Value{true}},
        {"lower-case encoding and single quotes", "<?xml version='1.0' encoding='utf-8'?><plist><false/></plist>",
         Value{false}},
        {"processing instruction and trailing comment",
         "<?xml version=\"1.0\"?><?xml-stylesheet href=\"a\"?><plist><integer>1</integer></plist><!-- end -->\n",
         Value{int64_t{1}}},
        {"repeated keys kept in order", "<plist><dict><key>a</key><true/><key>a</key><false/></dict></plist>",
         dict({{"a", Value{true}}, {"a", Value{false}}})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::spanwell::testing::tableRowName(c, cases));
        EXPECT_EQ(parseXmlPlist(c.text), c.expected) << c.name;
    }
}

TEST(XmlPlist, DataIsCheckedAndLeftOut) {
    // Base64 is checked, with whitespace allowed, but data values are dropped: a dict entry loses
    // its key as well, array items vanish, and a document whose only value is data gives nullopt.
    std::string text = plist(
        "<dict><key>Blob</key><data>\n  SGVs\n  bG8=\n</data><key>List</key>"
        "<array><data/><integer>1</integer><data>AAAA</data></array><key>Kept</key><true/></dict>");
    EXPECT_EQ(parseXmlPlist(text),
              dict({{"List", Value{Value::Array{Value{int64_t{1}}}}}, {"Kept", Value{true}}}));
    EXPECT_EQ(parseXmlPlist(plist("<data>AAAA</data>")), std::nullopt);
}

TEST(XmlPlist, DamagedDocumentsGiveNothing) {
    // Besides malformed XML, the reader refuses DTD entity definitions, unknown entities,
    // references to NUL, to surrogates or beyond Unicode, control bytes, invalid UTF-8, non-UTF-8
    // encodings, out-of-range integers, impossible dates and malformed base64 inside a dict.
    struct Case {
        const char* name;
        std::string text;
    } cases[] = {
        {"empty input", ""},
        {"not xml", "Label=com.example"},
        {"binary header", "bplist00\x01\x02"},
        {"no plist root", "<dict><key>a</key><true/></dict>"},
        {"empty plist", "<plist></plist>"},
        {"self-closed plist", "<plist/>"},
        {"two top values", "<plist><true/><false/></plist>"},
        {"unterminated", "<plist><dict><key>a</key><true/>"},
        {"mismatched end tag", "<plist><array></dict></plist>"},
        {"unknown element", "<plist><dict><key>a</key><bool>1</bool></dict></plist>"},
        {"key outside a dict", "<plist><key>a</key></plist>"},
        {"text inside a dict", "<plist><dict>stray<key>a</key><true/></dict></plist>"},
        {"key without value", "<plist><dict><key>a</key></dict></plist>"},
        {"value without key", "<plist><dict><true/></dict></plist>"},
        {"element inside a string", "<plist><string>a<b/></string></plist>"},
        {"text inside true", "<plist><true>yes</true></plist>"},
        {"trailing text", "<plist><true/></plist>junk"},
        {"declaration not first", " <?xml version=\"1.0\"?><plist><true/></plist>"},
        {"other encoding", "<?xml version=\"1.0\" encoding=\"UTF-16\"?><plist><true/></plist>"},
        {"entity definitions",
         "<!DOCTYPE plist [<!ENTITY a \"aaaaaaaa\"><!ENTITY b \"&a;&a;&a;\">]><plist><string>&b;</string></plist>"},
        {"unknown entity", "<plist><string>&nbsp;</string></plist>"},
        {"unterminated entity", "<plist><string>a & b</string></plist>"},
        {"reference to NUL", "<plist><string>&#0;</string></plist>"},
        {"reference to a surrogate", "<plist><string>&#xD800;</string></plist>"},
        {"reference beyond Unicode", "<plist><string>&#x110000;</string></plist>"},
        {"control character", "<plist><string>a\x01</string></plist>"},
        {"NUL byte", std::string("<plist><string>a\0b</string></plist>", 33)},
        {"invalid UTF-8", "<plist><string>caf\xE9</string></plist>"},
        {"unterminated comment", "<plist><!-- <true/></plist>"},
        {"unterminated CDATA", "<plist><string><![CDATA[abc</string></plist>"},
        {"integer with letters", "<plist><integer>12abc</integer></plist>"},
        {"empty integer", "<plist><integer/></plist>"},
        {"integer below the 64-bit range", "<plist><integer>-9223372036854775809</integer></plist>"},
        {"integer above the 64-bit range", "<plist><integer>18446744073709551616</integer></plist>"},
        {"two signs", "<plist><integer>--1</integer></plist>"},
        {"real with a comma", "<plist><real>1,5</real></plist>"},
        {"real with two signs", "<plist><real>+-1</real></plist>"},
        {"date without zone", "<plist><date>2020-01-01T00:00:00</date></plist>"},
        {"date on February 30", "<plist><date>2020-02-30T00:00:00Z</date></plist>"},
        {"February 29 outside a leap year", "<plist><date>2100-02-29T00:00:00Z</date></plist>"},
        {"hour 24", "<plist><date>2020-01-01T24:00:00Z</date></plist>"},
        {"data with a bad character", "<plist><dict><key>a</key><data>AA*A</data></dict></plist>"},
        {"data with a broken group", "<plist><dict><key>a</key><data>AAA</data></dict></plist>"},
        {"data with text after padding", "<plist><dict><key>a</key><data>AA=A</data></dict></plist>"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::spanwell::testing::tableRowName(c, cases));
        EXPECT_EQ(parseXmlPlist(c.text), std::nullopt) << c.name;
    }
}

TEST(XmlPlist, LimitsBoundDepthAndMemory) {
    auto nested = [](int depth) {
        std::string text = "<plist>";
        for (int i = 0; i < depth; ++i) text += "<array>";
        for (int i = 0; i < depth; ++i) text += "</array>";
        return text + "</plist>";
    };
    // 100 levels pass with the default depth limit but fail with maxDepth 50, and 100000 levels
    // exceed the default, so the default lies between 100 and 100000.
    EXPECT_TRUE(parseXmlPlist(nested(100)).has_value());
    EXPECT_FALSE(parseXmlPlist(nested(100), {.maxDepth = 50}).has_value());
    EXPECT_FALSE(parseXmlPlist(nested(100000)).has_value());

    std::string many = "<plist><array>";
    // 1000 strings of 27 bytes each make about 27,000 bytes, which fit the defaults but go over a
    // maxBytes of 10000.
    for (int i = 0; i < 1000; ++i) many += "<string>0123456789</string>";
    many += "</array></plist>";
    EXPECT_TRUE(parseXmlPlist(many).has_value());
    EXPECT_FALSE(parseXmlPlist(many, {.maxBytes = 10000}).has_value());
}

// Python's plistlib writes the same value as XML and as binary; our XML
// reader must read what our binary reader reads.
TEST(XmlPlist, AgreesWithTheBinaryReaderOnPythonOutput) {
    const char* python = "/usr/bin/python3";
    // Skips when no executable python3 is found at that path.
    if (access(python, X_OK) != 0) GTEST_SKIP() << "no python3";
    spanwell::testing::TemporaryFolder folder;
    // sort_keys=False keeps the dict's order in both files, so the two trees can be compared entry
    // by entry. The values reach the 64-bit edges, characters outside the BMP, nested empty
    // containers and a 5000-character string.
    const char* script = R"(
import datetime, plistlib, sys
value = {
    'Label': 'com.example.agent <&> "quoted" \'single\'',
    'unicode': 'na\u00efve \u65e5\u672c \U0001F600',
    'lines': 'one\ntwo\tthree',
    'ProgramArguments': ['/usr/bin/tool', '--flag', ''],
    'RunAtLoad': True, 'Disabled': False,
    'ints': [0, -1, 2**63 - 1, -2**63, 2**63, 2**64 - 1],
    'reals': [0.5, -1.25e-7, 1e300, 3.0],
    'dates': [datetime.datetime(1990, 5, 17, 12, 30, 15), datetime.datetime(2038, 1, 19, 3, 14, 8)],
    'nested': {'inner': {'list': [[], {}, [1, [2, [3]]]]}, 'empty': {}},
    'long': 'x' * 5000,
}
for name, fmt in (('xml', plistlib.FMT_XML), ('bin', plistlib.FMT_BINARY)):
    with open(sys.argv[1] + '.' + name, 'wb') as f:
        plistlib.dump(value, f, fmt=fmt, sort_keys=False)
)";
    std::string base = folder / "value";
    // The script receives base as sys.argv[1] and writes base.xml and base.bin next to it.
    ASSERT_EQ(runProcess(python, {"-c", script, base}, true), "0");
    auto xml = spanwell::testing::readTestFile(base + ".xml");
    auto binary = spanwell::testing::readTestFile(base + ".bin");
    ASSERT_TRUE(xml && binary);
    // decodeValue takes raw bytes, so the file text is copied into a byte vector first.
    auto fromBinary = bplist::decodeValue(std::vector<uint8_t>(binary->begin(), binary->end()));
    ASSERT_TRUE(fromBinary.has_value());
    EXPECT_EQ(parseXmlPlist(*xml), fromBinary);
}
