/*
 * Drives CIDRTool through its two behaviours, the address report and the subnet split, and checks
 * its address reader and writer directly. Input goes through the runTool helper, while errorOf
 * captures the error so that kind and message can be compared. Report cases pick one labelled line
 * out of the full text, so a case states just the value it is about. Much of the table sits at the
 * edges of 32-bit arithmetic, where shifts and counts go wrong first.
 */
#include <gtest/gtest.h>

#include "DevToolSupport.hpp"
#include "tools/developer/CIDRTool.hpp"

using namespace quorvant;
using quorvant::testing::errorOf;
using quorvant::testing::runTool;

namespace {

const CIDRTool tool;

std::vector<std::string> lines(const std::string& text) {
    std::vector<std::string> out;
    std::size_t start = 0;
    // The loop runs one past the last character so that the piece after the final newline is kept.
    // Empty text gives one empty line, and a trailing newline would add one to the counts below.
    for (std::size_t i = 0; i <= text.size(); ++i) {
        if (i == text.size() || text[i] == '\n') {
            out.push_back(text.substr(start, i - start));
            start = i + 1;
        }
    }
    return out;
}

// The value of one labelled report line.
std::string field(const std::string& text, const std::string& label) {
    for (const auto& l : lines(text)) {
        // Values start at column 12, after the padded label. substr throws if a matching line is
        // shorter than that.
        if (l.starts_with(label)) return l.substr(12);
    }
    // The marker names the label, so a missing line shows up in the failed comparison instead of
    // passing as an empty value.
    return "<missing " + label + ">";
}

TEST(CIDRToolTest, ReportForAPrivateClassCNetwork) {
    EXPECT_EQ(runTool(tool, "192.168.1.10/24", "calc"),
              "Network     192.168.1.0/24\n"
              "Mask        255.255.255.0\n"
              "Wildcard    0.0.0.255\n"
              "Broadcast   192.168.1.255\n"
              "Hosts       192.168.1.1 – 192.168.1.254\n"
              "Usable      254\n"
              "Class       C · private\n"
              "Binary      11000000101010000000000100001010");
}

struct CalcCase {
    const char* input;
    const char* label;
    const char* value;
};

TEST(CIDRToolTest, PrefixEdgesMasksAndClasses) {
    const CalcCase cases[] = {
        {"10.0.0.1", "Network", "10.0.0.1/32"},
        {"10.0.0.1", "Usable", "1"},
        {"10.0.0.1", "Hosts", "10.0.0.1 – 10.0.0.1"},
        {"10.0.0.0/31", "Hosts", "10.0.0.0 – 10.0.0.1"},
        {"10.0.0.0/31", "Usable", "2"},
        {"10.0.0.7/30", "Hosts", "10.0.0.5 – 10.0.0.6"},
        {"0.0.0.0/0", "Mask", "0.0.0.0"},
        {"0.0.0.0/0", "Wildcard", "255.255.255.255"},
        {"0.0.0.0/0", "Usable", "4294967294"},
        {"0.0.0.0/0", "Hosts", "0.0.0.1 – 255.255.255.254"},
        {"0.0.0.0/0", "Broadcast", "255.255.255.255"},
        {"203.0.113.9/0", "Binary", "11001011000000000111000100001001"},
        {"255.255.255.255/32", "Broadcast", "255.255.255.255"},
        {"255.255.255.255/32", "Class", "D/E"},
        {"10.0.0.0/255.255.0.0", "Network", "10.0.0.0/16"},
        {"10.0.0.0/255.0.255.0", "Network", "10.0.0.0/16"},
        {"10.0.0.0/0.0.0.0", "Network", "0.0.0.0/0"},
        {"10.0.0.0/24/8", "Network", "10.0.0.0/32"},
        {"10.9.9.9/+8", "Network", "10.0.0.0/8"},
        {"172.20.5.1/12", "Class", "B · private"},
        {"172.32.0.1/12", "Class", "B"},
        {"10.1.2.3/8", "Class", "A · private"},
        {"11.0.0.0/8", "Class", "A"},
        {"224.0.0.1/4", "Class", "D/E"},
        {"192.168.7.7/16", "Class", "C · private"},
        {"10..0.0.1", "Network", "10.0.0.1/32"},
        {"10.x.0.0.1", "Network", "10.0.0.1/32"},
        {"  192.168.0.1/24\n", "Network", "192.168.0.0/24"},
        {"//10.0.0.0//8", "Network", "10.0.0.0/8"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(field(runTool(tool, c.input, "calc"), c.label), c.value)
            << c.input << " " << c.label;
    }
}

TEST(CIDRToolTest, UnknownModesCalculate) {
    EXPECT_EQ(runTool(tool, "10.0.0.0/8", "anything"), runTool(tool, "10.0.0.0/8", "calc"));
}

TEST(CIDRToolTest, RejectsWhatIsNotAnAddress) {
    // An octet too long for an integer must be refused like 256, not wrapped into range. A dotted
    // mask needs its four parts.
    const std::pair<const char*, const char*> cases[] = {
        {"/", "Use IPv4 CIDR like 192.168.1.0/24."},
        {"1.2.3", "Use IPv4 CIDR like 192.168.1.0/24."},
        {"1.2.3.4.5/8", "Use IPv4 CIDR like 192.168.1.0/24."},
        {"256.0.0.1/8", "Use IPv4 CIDR like 192.168.1.0/24."},
        {"::1/128", "Use IPv4 CIDR like 192.168.1.0/24."},
        {"2001:db8::/32", "Use IPv4 CIDR like 192.168.1.0/24."},
        {"1.2.3.99999999999999999999999", "Use IPv4 CIDR like 192.168.1.0/24."},
        {"10.0.0.0/33", "Prefix must be 0–32 or a dotted mask."},
        {"10.0.0.0/-1", "Prefix must be 0–32 or a dotted mask."},
        {"10.0.0.0/abc", "Prefix must be 0–32 or a dotted mask."},
        {"10.0.0.0/255.255.0", "Prefix must be 0–32 or a dotted mask."},
    };
    for (auto [input, message] : cases) {
        auto error = errorOf(tool, input, "calc");
        ASSERT_TRUE(error) << input;
        EXPECT_EQ(error->kind(), ToolError::Kind::invalidInput);
        EXPECT_STREQ(error->what(), message) << input;
    }
}

TEST(CIDRToolTest, BlankInputGivesNothing) {
    EXPECT_EQ(runTool(tool, " \n ", "calc"), "");
    EXPECT_EQ(runTool(tool, "", "split"), "");
}

TEST(CIDRToolTest, SplitsIntoSubnets) {
    EXPECT_EQ(runTool(tool, "10.0.0.0/24", "split"),
              "10.0.0.0/26\n10.0.0.64/26\n10.0.0.128/26\n10.0.0.192/26");
    EXPECT_EQ(runTool(tool, "10.0.0.77/24", "split", {{"prefix", "25"}}),
              "10.0.0.0/25\n10.0.0.128/25");
    EXPECT_EQ(runTool(tool, "10.0.0.1/31", "split", {{"prefix", "32"}}),
              "10.0.0.0/32\n10.0.0.1/32");
}

TEST(CIDRToolTest, LargeSplitsListAtMost1024) {
    // A /8 holds 2^16 = 65536 blocks of /24; 1024 are listed and the last line counts the other
    // 64512. Index 1023 is 3 × 256 + 255, hence 10.3.255.0.
    auto eight = lines(runTool(tool, "10.0.0.0/8", "split", {{"prefix", "24"}}));
    ASSERT_EQ(eight.size(), 1025u);
    EXPECT_EQ(eight[1], "10.0.1.0/24");
    EXPECT_EQ(eight[1023], "10.3.255.0/24");
    EXPECT_EQ(eight.back(), "… 64512 more");

    // Exactly 1024 subnets fit, so no closing count may appear.
    auto exact = lines(runTool(tool, "10.0.0.0/22", "split", {{"prefix", "32"}}));
    ASSERT_EQ(exact.size(), 1024u);
    EXPECT_EQ(exact.back(), "10.0.3.255/32");

    // The total of 2^32 doesn't fit in 32 bits and would wrap to 0.
    auto everything = lines(runTool(tool, "0.0.0.0/0", "split", {{"prefix", "32"}}));
    ASSERT_EQ(everything.size(), 1025u);
    EXPECT_EQ(everything.back(), "… 4294966272 more");

    auto halves = lines(runTool(tool, "0.0.0.0/0", "split", {{"prefix", "1"}}));
    EXPECT_EQ(halves, (std::vector<std::string>{"0.0.0.0/1", "128.0.0.0/1"}));
}

TEST(CIDRToolTest, SplitNeedsALargerPrefixUpTo32) {
    // One message covers a prefix that is equal, smaller or above 32. A bare address is already
    // /32, so no larger prefix exists for it.
    const std::tuple<const char*, const char*, const char*> cases[] = {
        {"10.0.0.0/24", "24", "New prefix must be larger than /24."},
        {"10.0.0.0/24", "8", "New prefix must be larger than /24."},
        {"10.0.0.0/24", "33", "New prefix must be larger than /24."},
        {"10.0.0.0/24", "1e300", "New prefix must be larger than /24."},
        {"10.0.0.1", "26", "New prefix must be larger than /32."},
    };
    for (auto [input, prefix, message] : cases) {
        auto error = errorOf(tool, input, "split", {{"prefix", prefix}});
        ASSERT_TRUE(error) << input << " " << prefix;
        EXPECT_STREQ(error->what(), message);
    }
}

TEST(CIDRToolTest, AddressesReadAndWrite) {
    // The first octet is the highest byte: 192 = C0, 168 = A8, 1 = 01, 10 = 0A.
    EXPECT_EQ(CIDRTool::parseIP("192.168.1.10"), 0xC0A8010Au);
    EXPECT_EQ(CIDRTool::parseIP("+1.2.3.4"), 0x01020304u);
    EXPECT_EQ(CIDRTool::parseIP("1.2.3.256"), std::nullopt);
    EXPECT_EQ(CIDRTool::parseIP(""), std::nullopt);
    EXPECT_EQ(CIDRTool::ip(0xC0A8010Au), "192.168.1.10");
    EXPECT_EQ(CIDRTool::ip(0), "0.0.0.0");
    EXPECT_EQ(CIDRTool::ip(0xFFFFFFFFu), "255.255.255.255");
}

}  // namespace
