// What the JSON tools and the Markdown renderer hold while they work through a long text, counted
// by allocation functions of this program's own: at most three times the text beside the text
// itself, whatever its shape. And a long tree view and a long YAML document see a stop.
#include <gtest/gtest.h>
#include <malloc.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <new>
#include <stop_token>
#include <string>

#include "core/tool/ResultWriter.hpp"
#include "core/tool/TextRunStop.hpp"
#include "core/tool/ToolValues.hpp"
#include "tools/data/CSVJSON.hpp"
#include "tools/data/CSVTool.hpp"
#include "tools/data/JSONExtras.hpp"
#include "tools/data/JSONTool.hpp"
#include "tools/data/StatisticsTool.hpp"
#include "tools/data/Stats.hpp"
#include "tools/data/YAMLTool.hpp"
#include "tools/text/MarkdownTool.hpp"

namespace {

// Bytes held in blocks from operator new since counting began, and the most at any time.
std::atomic<bool> counting{false};
std::atomic<long long> held{0};
std::atomic<long long> most{0};

void counted(void* p, long long sign) {
    if (!counting.load(std::memory_order_relaxed)) return;
    const long long now = held += sign * static_cast<long long>(malloc_usable_size(p));
    long long seen = most.load();
    while (now > seen && !most.compare_exchange_weak(seen, now)) {
    }
}

}  // namespace

void* operator new(std::size_t n) {
    void* p = std::malloc(n > 0 ? n : 1);
    if (!p) throw std::bad_alloc();
    counted(p, 1);
    return p;
}
void operator delete(void* p) noexcept {
    if (!p) return;
    counted(p, -1);
    std::free(p);
}
void operator delete(void* p, std::size_t) noexcept {
    operator delete(p);
}
void* operator new[](std::size_t n) {
    return operator new(n);
}
void* operator new(std::size_t n, const std::nothrow_t&) noexcept {
    try {
        return operator new(n);
    } catch (...) {
        return nullptr;
    }
}
void* operator new[](std::size_t n, const std::nothrow_t& tag) noexcept {
    return operator new(n, tag);
}
void operator delete[](void* p) noexcept {
    operator delete(p);
}
void operator delete[](void* p, std::size_t) noexcept {
    operator delete(p);
}
void operator delete(void* p, const std::nothrow_t&) noexcept {
    operator delete(p);
}
void operator delete[](void* p, const std::nothrow_t&) noexcept {
    operator delete(p);
}

using namespace quorvant;

namespace {

// The most bytes held at once while `work` runs, beside what was held before.
template <typename Work>
long long mostHeldDuring(Work work) {
    held = 0;
    most = 0;
    counting = true;
    work();
    counting = false;
    return most.load();
}

// Takes a result as the command line does, and lets it go.
class DiscardingSink : public TextSink {
  public:
    void write(std::string_view piece) override { bytes += piece.size(); }
    std::size_t bytes = 0;
};

// Asks the run to stop when the first piece of the result arrives.
class StoppingSink : public TextSink {
  public:
    explicit StoppingSink(std::stop_source& source) : source_(source) {}
    void write(std::string_view) override {
        ++pieces;
        source_.request_stop();
    }
    int pieces = 0;

  private:
    std::stop_source& source_;
};

// Records in the shape of an API dump: an array of `count` objects.
std::string records(int count) {
    std::string text = "[";
    for (int i = 0; i < count; ++i) {
        text += i ? "," : "";
        text += R"({"id":)" + std::to_string(i) + R"(,"name":"user )" + std::to_string(i * 7) +
                R"(","score":)" + std::to_string(i % 1000) +
                R"(.5,"active":true,"tags":["a/b","é"],"address":{"city":"Oslo","zip":null}})";
    }
    return text + "]";
}

template <typename Tool>
std::string runWith(TextSink& sink, const Tool& tool, const std::string& text,
                    const std::string& mode, const Params& params = {}) {
    const textrun::SinkScope scope(&sink, &tool);
    return tool.run(text, mode, tool.mergedParams(params));
}

TEST(LongTextMemoryTest, JsonToolsHoldAtMostThreeTimesTheText) {
    const JSONExtras extras;
    const JSONTool json;
    const std::string text = records(6000);
    const struct {
        const char* mode;
        const char* path;
    } cases[] = {{"tree", ""}, {"validate", ""}, {"query", "*.name"}, {"query", "$"}, {"sort", ""}};
    for (const auto& c : cases) {
        DiscardingSink sink;
        std::size_t returned = 0;
        const long long most = mostHeldDuring([&] {
            returned = std::string_view(c.mode) == "sort"
                           ? runWith(sink, json, text, c.mode).size()
                           : runWith(sink, extras, text, c.mode, {{"path", c.path}}).size();
        });
        EXPECT_GT(sink.bytes + returned, 0u) << c.mode;
        // Beside three times the text, the piece of the result gathered before it is passed on
        // (a megabyte, in a string that may have grown to twice that).
        EXPECT_LE(most, 3 * static_cast<long long>(text.size()) + (5 << 19))
            << c.mode << " " << c.path << ": " << most << " bytes for " << text.size();
    }
}

// Comparing, unflattening and converting to and from YAML hold no tree of the document: at most
// three times the text beside it, as the other JSON modes.
TEST(LongTextMemoryTest, ComparingAndConvertingHoldAtMostThreeTimesTheText) {
    const JSONExtras extras;
    const YAMLTool yaml;
    const std::string json = records(3000);
    const std::string longer = records(6000);
    std::string paths = "{";
    for (int i = 0; i < 5000; ++i) {
        const std::string u = "\"u" + std::to_string(i);
        paths += (i ? "," : "") + u + R"(.name":"user )" + std::to_string(i % 977) + "\"," + u +
                 R"(.tags[0]":"a",)" + u + R"(.address.city":"Oslo")";
    }
    paths += "}";
    std::string records;
    for (int i = 0; i < 4000; ++i)
        records += "- id: " + std::to_string(i) + "\n  name: user " + std::to_string(i % 977) +
                   "\n  active: true\n  tags:\n    - a/b\n    - é\n  address:\n    city: Oslo\n";
    const struct {
        const Tool* tool;
        const char* mode;
        const std::string& text;
        Params params;
    } cases[] = {
        {&extras, "diff", json, {{"other", "[]"}}},
        {&extras, "diff", json, {{"other", json}}},
        {&extras, "unflatten", paths, {}},
        {&yaml, "toYAML", longer, {}},
        {&yaml, "toJSON", records, {}},
    };
    for (const auto& c : cases) {
        DiscardingSink sink;
        std::size_t returned = 0;
        const long long most = mostHeldDuring([&] {
            const textrun::SinkScope scope(&sink, c.tool);
            returned = static_cast<const TextTool*>(c.tool)
                           ->run(c.text, c.mode, c.tool->mergedParams(c.params))
                           .size();
        });
        EXPECT_GT(sink.bytes + returned, 0u) << c.mode;
        EXPECT_LE(most, 3 * static_cast<long long>(c.text.size()) + (5 << 19))
            << c.mode << ": " << most << " bytes for " << c.text.size();
    }
}

// One paragraph marked up all along: every pass over it makes a longer copy.
TEST(LongTextMemoryTest, MarkdownOfOneDenseParagraphHoldsAtMostThreeTimesTheText) {
    const MarkdownTool tool;
    std::string text;
    for (int i = 0; i < 50000; ++i) text += "word *em* **strong** `c` [l](http://x) ~~d~~ ";
    DiscardingSink sink;
    std::size_t returned = 0;
    const long long most =
        mostHeldDuring([&] { returned = runWith(sink, tool, text, "toHTML").size(); });
    EXPECT_GT(sink.bytes + returned, 2 * text.size());
    EXPECT_LE(most, 3 * static_cast<long long>(text.size()))
        << most << " bytes for " << text.size();
}

// A long table converted and edited by the modes that keep or change rows one at a time, passed on
// as it is made: only the row being read is held, beside the piece gathered before it is passed
// on. Sorting holds where each row lies, its key and what it reads as, less than the table.
TEST(LongTextMemoryTest, TableModesHoldLittleBesideTheTable) {
    const CSVTool csv;
    const CSVJSON convert;
    std::string table = "id,name,city,score,joined\n";
    for (int i = 0; i < 100000; ++i) {
        table += std::to_string(i) + ",user " + std::to_string(i * 7 % 100000) + "," +
                 (i % 3 ? "Oslo" : "Z\u00FCrich") + "," + std::to_string(i % 1000) + ",2024-01-" +
                 std::to_string(i % 28 + 10) + "\n";
    }
    const struct {
        const char* mode;
        Params params;
        long long bound;
    } cases[] = {
        {"trim", {}, 0},
        {"empty", {}, 0},
        {"filter", {{"column", "city"}, {"contains", "oslo"}}, 0},
        {"columns", {{"pick", "name,score"}}, 0},
        {"sort", {{"column", "name"}}, 3 * static_cast<long long>(table.size())},
        {"toTSV", {}, 0},
        {"toMarkdown", {}, 0},
        {"toSQL", {}, 0},
        {"toJSON", {}, 0},
    };
    for (const auto& c : cases) {
        DiscardingSink sink;
        std::size_t returned = 0;
        const bool converts = std::string_view(c.mode).starts_with("to");
        const long long most = mostHeldDuring([&] {
            returned = converts ? runWith(sink, convert, table, c.mode, c.params).size()
                                : runWith(sink, csv, table, c.mode, c.params).size();
        });
        EXPECT_GT(sink.bytes + returned, 0u) << c.mode;
        // The piece gathered before it is passed on: a megabyte, in a string that may have grown
        // to twice that.
        EXPECT_LE(most, c.bound + (5 << 19))
            << c.mode << ": " << most << " bytes for " << table.size();
    }
}

// HTML stripped and Markdown made plain text. Stripping holds one copy of the text, written over,
// beside the match engine's copy of a window of it; plain text holds the text with its spans
// hidden and the result made from it.
TEST(LongTextMemoryTest, StrippedAndPlainTextsHoldLittleBesideTheirCopies) {
    const MarkdownTool tool;
    std::string page, markdown;
    for (int i = 0; i < 40000; ++i) {
        page +=
            "<h2>A heading</h2><p>Some <b>bold</b> and <i>slanted</i> text, <code>code</code> "
            "and <a href=\"https://example.org/x\">a link</a> &amp; more.</p>\n";
        markdown +=
            "## A heading\n\nSome **bold** and _slanted_ text, `code`, ~~old~~ and [a "
            "link](https://example.org/x) here.\n\n```\nif (a < b) return;\n```\n\n";
    }
    const struct {
        const char* mode;
        const std::string& text;
        int copies;
    } cases[] = {{"stripHTML", page, 1}, {"toText", markdown, 2}};
    for (const auto& c : cases) {
        DiscardingSink sink;
        std::size_t returned = 0;
        const long long most =
            mostHeldDuring([&] { returned = runWith(sink, tool, c.text, c.mode).size(); });
        EXPECT_GT(sink.bytes + returned, c.text.size() / 4) << c.mode;
        EXPECT_LE(most, c.copies * static_cast<long long>(c.text.size()) + (4 << 20))
            << c.mode << ": " << most << " bytes for " << c.text.size();
    }
}

// A stop asked for while the tree is written ends the run there, as the next piece is passed on.
TEST(LongTextMemoryTest, ALongTreeSeesAStopAsItIsWritten) {
    const JSONExtras tool;
    const std::string text = records(12000);
    std::stop_source source;
    const textrun::Scope stop(source.get_token());
    StoppingSink sink(source);
    EXPECT_THROW(runWith(sink, tool, text, "tree"), Cancelled);
    // The first piece goes (as what had gathered and what came with it), the next one doesn't.
    EXPECT_LE(sink.pieces, 2);
}

// A long YAML document read into JSON sees a stop as it reads its lines and builds its value.
TEST(LongTextMemoryTest, LongYamlSeesAStop) {
    std::string text;
    for (int i = 0; i < 20000; ++i)
        text += "- id: " + std::to_string(i) + "\n  name: user\n  tags:\n    - a\n";
    std::stop_source source;
    source.request_stop();
    const textrun::Scope stop(source.get_token());
    EXPECT_THROW(YAMLTool().run(text, "toJSON", Params{}), Cancelled);
}

// The summary of a long list of numbers sees a stop as it reads them and as it orders them.
TEST(LongTextMemoryTest, LongStatisticsSeeAStop) {
    std::string text;
    for (int i = 0; i < 100000; ++i) text += std::to_string(i % 997) + "\n";
    std::stop_source source;
    source.request_stop();
    const textrun::Scope stop(source.get_token());
    EXPECT_THROW(StatisticsTool().run(text, "summary", Params{}), Cancelled);
    std::vector<double> values;
    for (int i = 0; i < 200000; ++i) values.push_back((i * 7919) % 100003);
    EXPECT_THROW(Stats{std::move(values)}, Cancelled);
}

}  // namespace
