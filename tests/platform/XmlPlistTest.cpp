#include <gtest/gtest.h>

#include <string>

#include "platform/BinaryPlistSupport.h"
#include "platform/PropertyList.h"
#include "platform/XmlPlist.h"

using namespace spanwell;
using bplist::Value;

namespace {

std::string wrap(const std::string& body) {
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
           "<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" \"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">\n"
           "<plist version=\"1.0\">\n" +
           body + "\n</plist>\n";
}

Value str(std::string s) { return Value{std::move(s)}; }

}  // namespace

TEST(XmlPlist, ReadsEveryValueKind) {
    const std::string text = wrap(R"(<dict>
	<key>CFBundleName</key>
	<string>Editor &amp; Co &lt;1&gt; &quot;q&quot; &apos;a&apos; &#233;&#x1F600;</string>
	<key>Empty</key><string/>
	<key>Cdata</key><string><![CDATA[<raw> & ]]>tail</string>
	<!-- a comment between entries -->
	<key>Ints</key>
	<array><integer>0</integer><integer> -9223372036854775808 </integer><integer>18446744073709551615</integer>
	<integer>+7</integer></array>
	<key>Real</key><real>2.5</real>
	<key>Flags</key><array><true/><false/></array>
	<key>When</key><date>2001-01-02T00:00:01Z</date>
	<key>Before</key><date>1970-01-01T00:00:00Z</date>
	<key>Nothing</key><dict/>
	<key>None</key><array></array>
</dict>)");
    auto value = parseXmlPlist(text);
    ASSERT_TRUE(value);
    const Value expected{Value::Dict{
        {"CFBundleName", str("Editor & Co <1> \"q\" 'a' \xC3\xA9\xF0\x9F\x98\x80")},
        {"Empty", str("")},
        {"Cdata", str("<raw> & tail")},
        {"Ints", Value{Value::Array{Value{int64_t{0}}, Value{INT64_MIN}, Value{UINT64_MAX}, Value{int64_t{7}}}}},
        {"Real", Value{2.5}},
        {"Flags", Value{Value::Array{Value{true}, Value{false}}}},
        {"When", Value{Date{86401}}},
        {"Before", Value{Date{-Date::unixOffset}}},
        {"Nothing", Value{Value::Dict{}}},
        {"None", Value{Value::Array{}}},
    }};
    EXPECT_EQ(*value, expected);
    // The same through the format-sniffing entry point.
    EXPECT_EQ(parsePropertyList(text), expected);
}

TEST(XmlPlist, AcceptsTheUsualVariationsOfTheFrame) {
    const char* documents[] = {
        "<plist><string>x</string></plist>",                         // no declaration, no doctype
        "\xEF\xBB\xBF<plist version='1.0'><string>x</string></plist>",  // byte-order mark, single quotes
        "<?xml version=\"1.0\"?><!-- c --><plist  version = \"1.0\" ><!-- c --><string>x</string><!-- c --></plist ><!-- c -->",
        "<?xml version=\"1.0\" encoding=\"utf-8\"?>\r\n<plist>\r\n<string>x</string>\r\n</plist>\r\n",
    };
    for (const char* d : documents) EXPECT_EQ(parseXmlPlist(d), str("x")) << d;
}

TEST(XmlPlist, RefusesDamagedOrUnsupportedDocuments) {
    const std::string cases[] = {
        "",
        "<plist/>",
        "<plist></plist>",
        "<plist><string>x</string>",                                 // truncated
        "<plist><string>x</plist>",                                  // unclosed leaf
        "<plist><string>x</key></plist>",                            // mismatched close
        "<plist><string>a</string><string>b</string></plist>",       // two top values
        "<plist><string>x</string></plist>trailing",
        "<dict><key>a</key><string>x</string></dict>",              // no plist frame
        "<plist><dict><key>a</key></dict></plist>",                  // key without value
        "<plist><dict><string>a</string><string>b</string></dict></plist>",
        "<plist><string>&nbsp;</string></plist>",                    // unknown entity
        "<plist><string>&#0;</string></plist>",
        "<plist><string>&#xD800;</string></plist>",
        "<plist><string>&#x110000;</string></plist>",
        "<plist><string>&amp</string></plist>",
        "<plist><string>&#x;</string></plist>",
        "<!DOCTYPE plist [<!ENTITY a \"aaaa\">]><plist><string>&a;</string></plist>",
        "<?xml version=\"1.0\" encoding=\"UTF-16\"?><plist><string>x</string></plist>",
        "<plist><data>AAAA</data></plist>",
        "<plist><uid>1</uid></plist>",
        "<plist><integer>18446744073709551616</integer></plist>",
        "<plist><integer>-9223372036854775809</integer></plist>",
        "<plist><integer>12x</integer></plist>",
        "<plist><integer>0x10</integer></plist>",
        "<plist><integer></integer></plist>",
        "<plist><real>abc</real></plist>",
        "<plist><date>2001-02-29T00:00:00Z</date></plist>",
        "<plist><date>2001-13-01T00:00:00Z</date></plist>",
        "<plist><date>2001-01-01 00:00:00</date></plist>",
        "<plist><true>x</true></plist>",
        "<plist><string attr=\"1\">x</string></plist>",
        "<plist><array><string>x</string></plist>",
        "<plist><!-- unclosed comment <string>x</string></plist>",
        "<plist><string><![CDATA[x</string></plist>",
        "<plist version=\"1.0><string>x</string></plist>",
    };
    for (const auto& c : cases) EXPECT_EQ(parseXmlPlist(c), std::nullopt) << c;
}

TEST(XmlPlist, KeepsWithinTheDepthAndMemoryLimits) {
    auto nested = [](int depth) {
        std::string s = "<plist>";
        for (int i = 0; i < depth; ++i) s += "<array>";
        s += "<true/>";
        for (int i = 0; i < depth; ++i) s += "</array>";
        return s + "</plist>";
    };
    const bplist::ValueLimits shallow{.maxDepth = 8};
    EXPECT_TRUE(parseXmlPlist(nested(8), shallow));
    EXPECT_FALSE(parseXmlPlist(nested(9), shallow));
    // A document far deeper than the default limit is refused, not a stack overflow.
    EXPECT_FALSE(parseXmlPlist(nested(100000)));

    const std::string big = "<plist><string>" + std::string(4096, 'x') + "</string></plist>";
    EXPECT_TRUE(parseXmlPlist(big, {.maxBytes = 8192}));
    EXPECT_FALSE(parseXmlPlist(big, {.maxBytes = 1024}));
}

TEST(PropertyList, ReadsTheBinaryFormAndRefusesDamage) {
    const Value doc{Value::Dict{{"Label", str("org.example.agent")}, {"RunAtLoad", Value{true}}}};
    const auto binary = bplist::encodeValue(doc);
    const std::string bytes(binary.begin(), binary.end());
    EXPECT_EQ(parsePropertyList(bytes), doc);
    EXPECT_EQ(parsePropertyList(bytes.substr(0, bytes.size() - 5)), std::nullopt);
    EXPECT_EQ(parsePropertyList("bplist00"), std::nullopt);
    EXPECT_EQ(parsePropertyList("{ Label = x; }"), std::nullopt);  // the old text form is not read
}
