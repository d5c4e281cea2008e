// Markdown rendering of a 10 MB document beside cmark-gfm rendering the same file in the same
// run. The counter "vs_peer" is our time divided by cmark-gfm's.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <random>
#include <string>

#include "tools/text/Markdown.hpp"

using namespace quorvant;

namespace {

// Holds the text in memory for our renderer and the same bytes on disk for cmark-gfm. The
// destructor deletes the file and then the directory, so the object must outlive the peer's run;
// the static in document() sees to that.
struct Document {
    std::string text;
    std::string path;
    std::string dir;
    ~Document() {
        if (!path.empty()) ::unlink(path.c_str());
        if (!dir.empty()) ::rmdir(dir.c_str());
    }
};

// A README-like mix: headings, paragraphs with inline spans and links, lists, task items,
// quotes, code blocks and rules, repeated with random words up to 10 MB.
const Document& document() {
    static const Document d = [] {
        // Some entries are there for their edge cases: "a < b" and the & in the link need HTML
        // escaping, and the underscore in "snake_case" must not start emphasis.
        static const char* words[] = {
            "render",   "the",    "quick",      "*brisk*",
            "**bold**", "`code`", "fox",        "[link](https://example.com/a?b=1&c=2)",
            "over",     "lazy",   "_soft_",     "~~old~~",
            "dog",      "a < b",  "snake_case", "![img](p.png)",
            "and"};
        std::mt19937 rng(2026);
        // Joins n random words with single spaces. It draws from the shared generator, so changing
        // a word count or the order of calls changes the rest of the document.
        auto sentence = [&](int n) {
            std::string s;
            for (int i = 0; i < n; ++i) {
                if (i) s += ' ';
                s += words[rng() % std::size(words)];
            }
            return s;
        };
        Document out;
        const std::size_t target = std::size_t{10} << 20;
        while (out.text.size() < target) {
            out.text += "## " + sentence(4) + "\n\n";
            // Four lines with no blank line between them form one paragraph of 48 picks from the
            // list, with soft line breaks inside.
            for (int i = 0; i < 4; ++i) out.text += sentence(12) + "\n";
            // The change from "-" to "1." starts a new list even without a blank line, so a block
            // holds a bullet list of two items, the second a task, and then an ordered list of
            // one.
            out.text +=
                "\n- " + sentence(6) + "\n- [ ] " + sentence(5) + "\n1. " + sentence(6) + "\n\n";
            out.text +=
                "> " + sentence(10) + "\n\n```\nint main() { return a < b; }\n```\n\n---\n\n";
        }
        const char* tmp = std::getenv("TMPDIR");
        std::string dir = std::string(tmp ? tmp : "/tmp") + "/quorvant-bench-XXXXXX";
        // On failure only path and dir stay empty; the text is still returned and rendered, just
        // without a peer figure.
        if (mkdtemp(dir.data())) {
            out.dir = dir;
            out.path = dir + "/document.md";
            std::ofstream(out.path, std::ios::binary) << out.text;
        }
        return out;
    }();
    return d;
}

// Runs the peer at most once per program. If cmark-gfm is not installed the shell returns a
// non-zero status, and the result is 0 instead of the short time the failed start took.
double cmarkSeconds() {
    static const double seconds = [] {
        const Document& d = document();
        if (d.path.empty()) return 0.0;
        auto start = std::chrono::steady_clock::now();
        // Both extensions are named because the document uses ~~ and "[ ]". Without them the peer
        // would pass these through as plain text and do different work.
        int rc = std::system(
            ("cmark-gfm -e strikethrough -e tasklist '" + d.path + "' > /dev/null").c_str());
        double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        return rc == 0 ? s : 0.0;
    }();
    return seconds;
}

void BM_MarkdownRender(benchmark::State& state) {
    const Document& d = document();
    double ours = 0;
    for (auto _ : state) {
        auto start = std::chrono::steady_clock::now();
        benchmark::DoNotOptimize(Markdown::html(d.text));
        ours += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
    // Turns the sum over the passes into a mean, to set against the peer's single run.
    ours /= static_cast<double>(state.iterations());
    double theirs = cmarkSeconds();
    state.counters["peer_s"] = theirs;
    // A mean of 0.05 s against 0.1 s gives 0.5, half the peer's time. The test for 0 avoids a
    // division by zero when the peer did not run.
    state.counters["vs_peer"] = theirs > 0 ? ours / theirs : 0;
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * d.text.size()));
}
// The fixed count of two passes replaces the library's own choice of how often to repeat.
BENCHMARK(BM_MarkdownRender)->Unit(benchmark::kMillisecond)->Iterations(2);

}  // namespace
