/*
 * Runs the link finder over short sentences and over very long runs of one character, comparing
 * only the matched texts, in order of appearance.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/util/LinkDetector.hpp"

using quorvant::links::texts;

namespace {

TEST(LinkDetectorTest, FindsWhatPeopleWriteAsLinks) {
    struct Case {
        std::string text;
        std::vector<std::string> expected;
    };
    // Closing punctuation is left out, but a bracket opened inside the link stays: "Foo_(bar))"
    // loses only its last bracket. A bare localhost needs a scheme to count. Japanese text ends a
    // host name, while the ö in a path belongs to the link. Repeated links are listed each time.
    const std::vector<Case> cases = {
        {"see https://example.com/a?b=1#c now", {"https://example.com/a?b=1#c"}},
        {"HTTP://EXAMPLE.COM", {"HTTP://EXAMPLE.COM"}},
        {"ftp://files.example.org/x.zip.", {"ftp://files.example.org/x.zip"}},
        {"(see http://example.com/wiki/Foo_(bar)) and", {"http://example.com/wiki/Foo_(bar)"}},
        {"go to www.example.co.uk/path, then", {"www.example.co.uk/path"}},
        {"example.com and github.io/x!", {"example.com", "github.io/x"}},
        {"mail me@example.com or mailto:a.b@c.org.", {"me@example.com", "mailto:a.b@c.org"}},
        {"localhost:8080 http://localhost:8080/x", {"http://localhost:8080/x"}},
        {"e.g. file.txt, 3.14, Mr.Smith, node.js", {}},
        {"\"https://a.com/q\"", {"https://a.com/q"}},
        {"詳しくはhttps://example.comを見て", {"https://example.com"}},
        {"https://de.wikipedia.org/wiki/Köln ok", {"https://de.wikipedia.org/wiki/Köln"}},
        {"a\u00A0https://x.com/\u00A0b", {"https://x.com/"}},
        {"two a.com a.com", {"a.com", "a.com"}},
        {"https://", {}},
        {"user@localhost", {}},
        {"", {}},
    };
    for (const auto& c : cases) EXPECT_EQ(texts(c.text), c.expected) << c.text;
}

TEST(LinkDetectorTest, LongRunsStayLinear) {
    // Brackets, dots and at-signs by the hundred thousand: each must be a single pass.
    for (const std::string& text :
         {"http://x.com/" + std::string(100000, ')'), std::string(100000, '('),
          std::string(100000, '.'), "a" + std::string(100000, '@'),
          std::string(50000, 'a') + ".com"}) {
        // The count is a loose bound. Quadratic work would show as time: 100000 characters squared
        // is 10 billion steps.
        EXPECT_LE(texts(text).size(), 1u);
    }
}

}  // namespace
