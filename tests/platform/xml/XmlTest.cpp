// The XML layer against documents written to do harm: entities that reach outside the text, that
// multiply, and nesting deeper than any real document.
#include <gtest/gtest.h>

#include <string>

#include "TestSupport.hpp"
#include "platform/xml/Xml.hpp"

using namespace quorvant;
using quorvant::testing::ScratchDir;

namespace {

constexpr char kSecret[] = "only-on-this-disk-7f3a";

}  // namespace

TEST(XmlTest, ExternalEntitiesAreNeverRead) {
    ScratchDir dir;
    const auto secret = dir.write("secret.txt", kSecret);
    const std::string uri = "file://" + secret.string();
    const std::string cases[] = {
        // An external general entity, used in text and in an attribute's place.
        "<!DOCTYPE r [<!ENTITY x SYSTEM \"" + uri + "\">]><r>&x;</r>",
        // An external parameter entity pulled into the internal subset.
        "<!DOCTYPE r [<!ENTITY % p SYSTEM \"" + uri + "\"> %p;]><r/>",
        // An external DTD.
        "<!DOCTYPE r SYSTEM \"" + uri + "\"><r>a</r>",
        // XInclude is only a namespace to a plain reader.
        "<r xmlns:xi=\"http://www.w3.org/2001/XInclude\"><xi:include href=\"" + uri +
            "\" parse=\"text\"/></r>",
    };
    for (const std::string& text : cases) {
        for (auto layout : {xml::Layout::pretty, xml::Layout::compact}) {
            const xml::Result r = xml::rewrite(text, layout);
            EXPECT_EQ(r.text.find(kSecret), std::string::npos) << text;
            EXPECT_EQ(r.error.find(kSecret), std::string::npos) << text;
        }
    }
}

TEST(XmlTest, MultiplyingEntitiesStayWithinBounds) {
    // Ten levels of ten: 10^10 copies of "lol" if expanded.
    std::string text = "<?xml version=\"1.0\"?>\n<!DOCTYPE lolz [\n<!ENTITY lol0 \"lol\">\n";
    for (int i = 1; i <= 10; ++i) {
        text += "<!ENTITY lol" + std::to_string(i) + " \"";
        for (int j = 0; j < 10; ++j) text += "&lol" + std::to_string(i - 1) + ";";
        text += "\">\n";
    }
    text += "]>\n<lolz>&lol10;</lolz>";
    const xml::Result r = xml::rewrite(text, xml::Layout::compact);
    // Either refused or written with the reference left as it is; never the expansion.
    EXPECT_LT(r.text.size(), 4 * text.size());
    if (r.ok) {
        EXPECT_NE(r.text.find("&lol10;"), std::string::npos) << r.text;
    }
}

TEST(XmlTest, DeepNestingIsRefusedWithAReason) {
    const int depth = 100000;
    std::string text;
    for (int i = 0; i < depth; ++i) text += "<a>";
    for (int i = 0; i < depth; ++i) text += "</a>";
    const xml::Result r = xml::rewrite(text, xml::Layout::pretty);
    EXPECT_FALSE(r.ok);
    EXPECT_FALSE(r.error.empty());
}

TEST(XmlTest, BrokenDocumentsNameTheirFault) {
    const struct {
        const char* text;
        const char* line;
    } cases[] = {
        {"<a><b></a>", "(line 1)"},
        {"<a>\n\n<b>\n</a>", "(line 4)"},
        {"<a x=\"1\" x=\"2\"/>", "(line 1)"},
        {"<a>\xff\xfe</a>", "(line 1)"},
        {"", ""},
        {"<a/><b/>", "(line 1)"},
    };
    for (const auto& c : cases) {
        const xml::Result r = xml::rewrite(c.text, xml::Layout::pretty);
        EXPECT_FALSE(r.ok) << c.text;
        EXPECT_TRUE(r.text.empty()) << c.text;
        EXPECT_FALSE(r.error.empty()) << c.text;
        EXPECT_NE(r.error.find(c.line), std::string::npos) << c.text << ": " << r.error;
        EXPECT_NE(r.error.back(), '\n') << c.text;
    }
}

TEST(XmlTest, WhatADocumentSaysSurvivesRewriting) {
    const struct {
        const char* text;
        xml::Layout layout;
        const char* expected;
    } cases[] = {
        // White space alone between tags goes; text with other characters stays whole.
        {"<a>\n  <b> x </b>\n</a>", xml::Layout::compact, "<a><b> x </b></a>"},
        {"<a>\n  <b/>\n</a>", xml::Layout::pretty, "<a>\n  <b/>\n</a>"},
        // CDATA, comments and processing instructions as written.
        {"<a><![CDATA[<not a tag> & ]]><!-- c --><?p d?></a>", xml::Layout::compact,
         "<a><![CDATA[<not a tag> & ]]><!-- c --><?p d?></a>"},
        // A declaration only when there was one, a byte-order mark before it included.
        {"<?xml version=\"1.0\"?><a/>", xml::Layout::compact,
         "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<a/>"},
        {"\xEF\xBB\xBF<?xml version=\"1.0\"?><a/>", xml::Layout::compact,
         "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<a/>"},
        {"<?xml-stylesheet href=\"s\"?><a/>", xml::Layout::compact,
         "<?xml-stylesheet href=\"s\"?>\n<a/>"},
        // Text in other scripts is written as it came, not as character references.
        {"<a t=\"\xD7\xA9\xD7\x9C\xD7\x95\xD7\x9D\">\xE6\x97\xA5\xE6\x9C\xAC</a>",
         xml::Layout::compact,
         "<a t=\"\xD7\xA9\xD7\x9C\xD7\x95\xD7\x9D\">\xE6\x97\xA5\xE6\x9C\xAC</a>"},
    };
    for (const auto& c : cases) {
        const xml::Result r = xml::rewrite(c.text, c.layout);
        ASSERT_TRUE(r.ok) << c.text << ": " << r.error;
        EXPECT_EQ(r.text, c.expected) << c.text;
    }
}
