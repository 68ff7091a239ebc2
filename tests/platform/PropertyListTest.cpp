#include <gtest/gtest.h>

#include <string>

#include "platform/BinaryPlistSupport.h"
#include "platform/PropertyList.h"

using namespace spanwell;
using bplist::Value;

TEST(PropertyList, ReadsEitherFormAndRefusesDamage) {
    const Value doc{Value::Dict{{"Label", Value{std::string("org.example.agent")}}, {"RunAtLoad", Value{true}}}};
    const auto binary = bplist::encodeValue(doc);
    const std::string bytes(binary.begin(), binary.end());
    EXPECT_EQ(parsePropertyList(bytes), doc);
    EXPECT_EQ(parsePropertyList(bytes.substr(0, bytes.size() - 5)), std::nullopt);
    EXPECT_EQ(parsePropertyList("bplist00"), std::nullopt);

    const std::string xml =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict>"
        "<key>Label</key><string>org.example.agent</string><key>RunAtLoad</key><true/></dict></plist>\n";
    EXPECT_EQ(parsePropertyList(xml), doc);
    EXPECT_EQ(parsePropertyList(xml.substr(0, xml.size() - 12)), std::nullopt);
    EXPECT_EQ(parsePropertyList("{ Label = x; }"), std::nullopt);  // the old text form is not read
    EXPECT_EQ(parsePropertyList(""), std::nullopt);
}
