/*
 * Checks how a curl command line becomes request code for fetch, Python, Go, HTTPie and Swift.
 * Some tests compare the text that CurlTool::run returns, whole or in part. Others look one layer
 * down, at tokenize, which splits the line into words, and at parse, which yields a method, URL,
 * headers and optional body. Lines that must fail go through errorOf, which hands back the thrown
 * ToolError so that its message can be compared.
 */
#include <gtest/gtest.h>

#include "CaseTable.hpp"
#include "DevToolSupport.hpp"
#include "tools/developer/CurlTool.hpp"

using namespace quorvant;
using quorvant::testing::errorOf;
using quorvant::testing::forEachCase;

namespace {

// Once the C++ escapes are read, the body is the seven characters {"a":1} in shell single quotes,
// so the expected outputs show how each target quotes the same text.
const char* const example =
    "curl -X POST api/items -H 'Content-Type: application/json' -d '{\"a\":1}'";

TEST(CurlToolTest, WorkedExampleInEveryTarget) {
    // Each row holds the complete output, so one changed space or line feed fails it. The body's
    // double quotes are escaped where the target uses double-quoted literals, while the HTTPie row
    // keeps them bare inside single quotes and pipes the body in.
    const std::pair<const char*, const char*> cases[] = {
        {"fetch",
         "const res = await fetch(\"api/items\", {\n  method: \"POST\",\n  headers: {\n"
         "    \"Content-Type\": \"application/json\"\n  },\n  body: \"{\\\"a\\\":1}\"\n});\n"
         "const data = await res.text();"},
        {"python",
         "import requests\n\nheaders = {\n    \"Content-Type\": \"application/json\",\n}\n\n"
         "data = \"{\\\"a\\\":1}\"\n\nresponse = requests.request(\"POST\", \"api/items\", "
         "headers=headers, data=data)\nprint(response.status_code, response.text)"},
        {"go",
         "package main\n\nimport (\n\t\"fmt\"\n\t\"io\"\n\t\"net/http\"\n\t\"strings\"\n)\n\n"
         "func main() {\n\treq, err := http.NewRequest(\"POST\", \"api/items\", "
         "strings.NewReader(\"{\\\"a\\\":1}\"))\n\tif err != nil {\n\t\tpanic(err)\n\t}\n"
         "\treq.Header.Set(\"Content-Type\", \"application/json\")\n"
         "\tresp, err := http.DefaultClient.Do(req)\n\tif err != nil {\n\t\tpanic(err)\n\t}\n"
         "\tdefer resp.Body.Close()\n\tbody, _ := io.ReadAll(resp.Body)\n"
         "\tfmt.Println(resp.Status, string(body))\n}"},
        {"httpie", "echo '{\"a\":1}' | http POST api/items 'Content-Type:application/json'"},
        {"swift",
         "var request = URLRequest(url: URL(string: \"api/items\")!)\nrequest.httpMethod = "
         "\"POST\"\nrequest.setValue(\"application/json\", forHTTPHeaderField: \"Content-Type\")\n"
         "request.httpBody = \"{\\\"a\\\":1}\".data(using: .utf8)\n"
         "let (data, response) = try await URLSession.shared.data(for: request)"},
    };
    CurlTool tool;
    for (const auto& [mode, output] : cases) EXPECT_EQ(tool.run(example, mode), output) << mode;
}

TEST(CurlToolTest, PlainGet) {
    CurlTool tool;
    EXPECT_EQ(tool.run("curl host", "fetch"),
              "const res = await fetch(\"host\", {\n  method: \"GET\"\n});\nconst data = await "
              "res.text();");
    EXPECT_EQ(tool.run("curl host", "httpie"), "http GET host");
    // A backslash before a line feed counts as blank space, so the command spread over three lines
    // must give the same words, and the same output, as the one-line form.
    EXPECT_EQ(tool.run("curl \\\n  -H 'A: b' \\\n  host", "httpie"),
              tool.run("curl -H 'A: b' host", "httpie"));
    // Blank input gives empty output and not the “must start with” error that other text gets.
    EXPECT_EQ(tool.run(" \n ", "fetch"), "");
}

TEST(CurlToolTest, ReadsOptions) {
    struct Case {
        const char* line;
        std::string method, url;
        std::vector<std::pair<std::string, std::string>> headers;
        std::optional<std::string> body;
    };
    // A body turns the default GET into POST, but -X and -I win wherever they stand, and -X is
    // upper-cased. Repeated -d values join with “&”. Headers split at the first colon, so “A: b:
    // c” has the value “b: c”, and blanks around the value go. Options such as -o take the next
    // word, which keeps out.json from being read as the URL; of the words left, the first is the
    // URL.
    const Case cases[] = {
        {"curl -d a=1 -d b=2 u", "POST", "u", {}, "a=1&b=2"},
        {"curl -X PUT -d x u", "PUT", "u", {}, "x"},
        {"curl -d x -X put u", "PUT", "u", {}, "x"},
        {"curl -d x -I u", "HEAD", "u", {}, "x"},
        {"curl --json {} --json '{}' u",
         "POST",
         "u",
         {{"Content-Type", "application/json"}, {"Content-Type", "application/json"}},
         "{}"},
        {"curl -d a --json j u", "POST", "u", {{"Content-Type", "application/json"}}, "j"},
        {"curl -u user:pass u", "GET", "u", {{"Authorization", "Basic dXNlcjpwYXNz"}}, {}},
        {"curl -H 'X-Empty;' -H 'A: b: c' -H 'T:\t v \t' u",
         "GET",
         "u",
         {{"A", "b: c"}, {"T", "v"}},
         {}},
        {"curl -A agent -b 'k=v' u", "GET", "u", {{"User-Agent", "agent"}, {"Cookie", "k=v"}}, {}},
        {"curl --data-urlencode v=1 u", "GET", "v=1", {}, {}},
        {"curl -o out.json --max-time 5 -s -L u second", "GET", "u", {}, {}},
        {"curl --url u1 u2", "GET", "u1", {}, {}},
        {"curl \"a\\\"b\" ", "GET", "a\"b", {}, {}},
        {"curl 'a\\b'", "GET", "a\\b", {}, {}},
        {"curl a\\ b", "GET", "a b", {}, {}},
        {"curl 'unclosed x", "GET", "unclosed x", {}, {}},
        {"curl -X", "GET", "", {}, {}},
    };
    forEachCase(cases, &Case::line, [](const Case& c) {
        if (c.url.empty()) {
            // An empty url marks a line that parse must refuse: -X is the last word there, so no
            // value and no URL follow. The other fields of that row are not compared.
            EXPECT_THROW(CurlTool::parse(c.line), ToolError);
            return;
        }
        CurlTool::Req r = CurlTool::parse(c.line);
        EXPECT_EQ(r.method, c.method);
        EXPECT_EQ(r.url, c.url);
        EXPECT_EQ(r.headers, c.headers);
        EXPECT_EQ(r.body, c.body);
    });
    // Empty quotes still make a word, unlike the blanks between words.
    EXPECT_EQ(CurlTool::tokenize("a '' \"\" b"), (std::vector<std::string>{"a", "", "", "b"}));
    // A line continuation is a space wherever it stands; an escaped backslash before a line
    // feed still continues the line, and a continuation inside quotes stays in the word.
    EXPECT_EQ(CurlTool::tokenize("a\\\nb"), (std::vector<std::string>{"a", "b"}));
    // The text is a, two backslashes, a line feed and b. The second backslash and the line feed
    // become a space, and the first backslash then escapes that space, which leaves the single
    // word “a b”.
    EXPECT_EQ(CurlTool::tokenize("a\\\\\nb"), (std::vector<std::string>{"a b"}));
    EXPECT_EQ(CurlTool::tokenize("'a\\\nb' \"c\\\nd\""), (std::vector<std::string>{"a b", "c d"}));
    // The first word is read after quoting, however it is written.
    EXPECT_EQ(CurlTool::parse("'cu'\"rl\" \\\n  host").url, "host");
    EXPECT_EQ(CurlTool::parse("c\\url host").url, "host");
}

TEST(CurlToolTest, Errors) {
    CurlTool tool;
    // The first word must be exactly curl: a capital letter or a copied prompt sign is refused.
    for (const char* line : {"Curl host", "$ curl host", "wget x"}) {
        auto error = errorOf(tool, line, "fetch");
        ASSERT_TRUE(error) << line;
        EXPECT_STREQ(error->what(), "Input must start with “curl”.");
    }
    EXPECT_STREQ(errorOf(tool, "curl -s -L", "go")->what(), "No URL found.");
    // The command line is read before the mode is looked at.
    EXPECT_STREQ(errorOf(tool, "curl", "nosuch")->what(), "No URL found.");
    EXPECT_EQ(*errorOf(tool, "curl h", "nosuch"), ToolError::unknownMode("nosuch"));
}

// A crafted command line must not be able to step out of the generated literals or words.
TEST(CurlToolTest, ValuesCannotBreakOutOfTheGeneratedCode) {
    CurlTool tool;
    // The semicolon forces quotes around the upper-cased method. In the header, '\'' closes the
    // literal, adds an escaped apostrophe and opens the literal again.
    EXPECT_EQ(tool.run("curl 'http://h/?a=1&b=$(id)' -X 'GET;rm' -H \"X: it's\"", "httpie"),
              "http 'GET;RM' 'http://h/?a=1&b=$(id)' 'X:it'\\''s'");
    EXPECT_EQ(tool.run("curl -d \"it's\" h", "httpie"), "echo 'it'\\''s' | http POST h");
    EXPECT_EQ(tool.run("curl -X -rf h", "httpie"), "http '-RF' h");
    // A carriage return would end the line, and the literal, in the generated program.
    std::string out = tool.run("curl -d $'x' -H 'A: 1\r\"); evil(); (\"' h", "python");
    EXPECT_NE(out.find("\"A\": \"1\\r\\\"); evil(); (\\\"\","), std::string::npos) << out;
    // The escaped form is a backslash and the letter r, so no real carriage return may be left
    // anywhere in the program.
    EXPECT_EQ(out.find('\r'), std::string::npos);
    EXPECT_EQ(tool.run("curl 'a\\\"b\\\\'", "swift").substr(0, 44),
              "var request = URLRequest(url: URL(string: \"a");
    // Single quotes keep the double quote, backslash and line feed as typed, so the Go literal has
    // to escape all three.
    EXPECT_NE(tool.run("curl 'a\"b\\c\nd'", "go").find("\"a\\\"b\\\\c\\nd\""), std::string::npos);
}

}  // namespace
