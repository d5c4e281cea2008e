/*
 * Checks how a list of browser rules picks a browser for a URL, and how a folder rule picks the
 * new files from a listing. Browser rules are tried in list order, and the pattern is compared
 * with the host of the URL. The folder tests pass in their listings and seen paths directly, so
 * they need no files on disk.
 */
#include <gtest/gtest.h>

#include "core/store/BrowserRule.hpp"
#include "core/store/FolderRule.hpp"

using namespace quorvant;

TEST(BrowserRule, FirstMatchingRuleWins) {
    const std::vector<BrowserRule> specificFirst{BrowserRule("example.com", "A"),
                                                 BrowserRule("*", "B")};
    const std::vector<BrowserRule> starFirst{BrowserRule("*", "B"),
                                             BrowserRule("example.com", "A")};
    // Order decides, not how specific a pattern is: the same two rules in the other order give "B"
    // for this URL, because "*" comes first.
    EXPECT_EQ(BrowserRule::browser("https://mail.example.com/inbox", specificFirst), "A");
    EXPECT_EQ(BrowserRule::browser("https://other.org", specificFirst), "B");
    EXPECT_EQ(BrowserRule::browser("https://mail.example.com/inbox", starFirst), "B");
    EXPECT_EQ(BrowserRule::browser("https://x.org", {}), std::nullopt);
    EXPECT_EQ(BrowserRule::browser("https://x.org", {BrowserRule("y.org", "A")}), std::nullopt);
}

TEST(BrowserRule, HostPatterns) {
    // Blanks around a pattern and letter case don't count, and a domain also covers its
    // subdomains, but just at a dot: badexample.com doesn't match example.com. A "*" label may
    // stand for nothing, as in x.*.example.com against x.example.com, while a star inside a label
    // doesn't. User info, port and the brackets of an IPv6 address are left out of the comparison.
    // A mailto URL has no host, so even "*" fails.
    struct Case {
        const char* pattern;
        const char* url;
        bool matches;
    } cases[] = {
        {"*.EXAMPLE.com ", "https://example.com", true},
        {"*.EXAMPLE.com ", "http://x.example.com:8080/path?q", true},
        {"example.com", "https://a.b.example.com", true},
        {"example.com", "https://Example.COM", true},
        {"example.com", "https://badexample.com", false},
        {"example.com", "https://example.com.evil.org", false},
        {"x.*.example.com", "https://x.example.com", true},
        {"ex*ample.com", "https://example.com", false},
        {"*", "mailto:someone@example.com", false},
        {"*", "https://user:pw@host.org", true},
        {"host.org", "https://user:pw@host.org:443", true},
        {"::1", "http://[::1]:8080/", true},
        {"\tExample.com", "https://www.example.com", true},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(BrowserRule(c.pattern, "b").matches(c.url), c.matches)
            << c.pattern << " " << c.url;
    }
}

TEST(FolderRule, NewFilesSkipsHiddenOutputPartialAndSeenEntries) {
    using P = std::filesystem::path;
    // The output folder is recognised by exact case, so "quorvant" stays, while the .TMP ending is
    // skipped although it is in upper case. The result is sorted with capitals first, which puts
    // C.png before a.png.
    const std::vector<P> listing{"/d/a.png",        "/d/.DS_Store", "/d/Quorvant",
                                 "/d/b.crdownload", "/d/C.png",     "/d/quorvant",
                                 "/d/x.TMP",        "/d/seen.png",  "/d/sub/"};
    EXPECT_EQ(FolderRule::newFiles(listing, {"/d/seen.png"}),
              (std::vector<P>{"/d/C.png", "/d/a.png", "/d/quorvant", "/d/sub/"}));
    EXPECT_TRUE(FolderRule::newFiles({}, {}).empty());
}

TEST(FolderRule, DefaultsAndPlaces) {
    FolderRule rule("/home/u/In", "image.resize");
    EXPECT_TRUE(rule.enabled);
    EXPECT_TRUE(rule.params.empty());
    // Folder paths end in a slash even when the rule was given none.
    EXPECT_EQ(rule.folderURL(), "/home/u/In/");
    EXPECT_EQ(rule.outputURL(), "/home/u/In/Quorvant/");
    // Equal arguments still give separate ids, so two identical rules can be told apart.
    EXPECT_NE(FolderRule("/a", "b").id, FolderRule("/a", "b").id);
}
