// Search by meaning behind a fake embedding: chunks, names, ranking, the similarity column and
// snippets; the real tool checks the query and then says what it lacks.
#include <gtest/gtest.h>

#include <fstream>

#include "IntelligenceFixtures.hpp"
#include "TestSupport.hpp"
#include "tools/intelligence/IntelligenceTools.hpp"

using namespace quorvant;
using namespace quorvant::testing;

namespace {

// Distances set by hand for the texts the search asks about; 1.5 for everything else.
class FakeEmbedding : public SemanticSearch::Embedding {
  public:
    std::map<std::string, double> known;
    mutable std::vector<std::string> asked;
    double distance(const std::string&, const std::string& text) const override {
        asked.push_back(text);
        auto it = known.find(text);
        return it == known.end() ? 1.5 : it->second;
    }
};

std::optional<std::string> readPlain(const Path& file) {
    std::ifstream in(file);
    if (!in) return std::nullopt;
    return std::string(std::istreambuf_iterator<char>(in), {});
}

std::string words(int from, int to) {
    std::string out;
    for (int i = from; i <= to; ++i) out += (i > from ? " w" : "w") + std::to_string(i);
    return out;
}

TEST(SemanticSearch, ChunksOfOneHundredTwentyWords) {
    const auto chunks = SemanticSearch::chunks(words(1, 130), 600, 8);
    ASSERT_EQ(chunks.size(), 2u);
    EXPECT_EQ(chunks[0], words(1, 120));
    EXPECT_EQ(chunks[1], words(121, 130));
    EXPECT_EQ(SemanticSearch::chunks(words(1, 2000), 600, 8).size(), 8u);
    EXPECT_TRUE(SemanticSearch::chunks(" \n\t ", 600, 8).empty());
}

TEST(SemanticSearch, RankedBySmallestDistanceWithSimilarityAndSnippet) {
    ScratchDir dir;
    setenv("HOME", dir.path().c_str(), 1);
    dir.write("docs/quarterly_report-final.txt", "nothing close");
    dir.write("docs/notes.md", words(1, 130));
    dir.write("docs/image.png", "not searched");
    dir.write("docs/.hidden.txt", "hidden");
    dir.write("docs/sub/deep.txt", "deep text");
    FakeEmbedding e;
    e.known = {{"quarterly report final", 0.0},  // a name beats its chunk: no snippet
               {words(121, 130), 0.5},
               {"deep", 2.5},
               {"deep text", 3.0}};
    const std::string report =
        SemanticSearch::search({dir / "docs"}, "report", 0, e, readPlain, {});
    EXPECT_EQ(report,
              "100%  ~/docs/quarterly_report-final.txt\n"
              " 75%  ~/docs/notes.md\n"
              "      \u201c" +
                  words(121, 130) +
                  "\u2026\u201d\n"
                  "  0%  ~/docs/sub/deep.txt");
    EXPECT_EQ(std::count(e.asked.begin(), e.asked.end(), "hidden"), 0);
    // "top" limits the list; equal distances keep the listing order.
    FakeEmbedding flat;
    EXPECT_EQ(SemanticSearch::search({dir / "docs"}, "x", 1, flat, readPlain, {}),
              " 25%  ~/docs/notes.md");
    EXPECT_EQ(SemanticSearch::search({dir / "docs" / "sub" / "none"}, "x", 1, flat, readPlain, {}),
              "No searchable documents in that folder.");
    std::stop_source stop;
    stop.request_stop();
    ToolContext cancelled;
    cancelled.stop = stop.get_token();
    EXPECT_THROW(SemanticSearch::search({dir / "docs"}, "x", 1, flat, readPlain, cancelled),
                 Cancelled);
}

TEST(SemanticSearch, TheToolChecksTheQueryThenNeedsAnEmbedding) {
    ScratchDir dir;
    dir.write("a.txt", "contract renewal terms");
    auto search = [&](const std::string& query) {
        Params p;
        p.set("query", query);
        return runText("semantic", "search", ToolInput::makeFiles({dir.path()}), p);
    };
    EXPECT_EQ(errorMessage([&] { search(" \t "); }), "Type what you\u2019re looking for.");
    // No sentence-embedding model is installed for any language: the message names the model,
    // whatever the query's language.
    for (const char* query : {"\n", "contract", "Vertragsverl\u00e4ngerung", "\u5408\u540c"})
        EXPECT_EQ(errorMessage([&] { search(query); }),
                  "Searching by meaning needs a sentence-embedding model, which isn\u2019t "
                  "installed.")
            << query;
}

}  // namespace
