// Text tools on a large text, each beside the classic command-line tool doing the same job on
// the same text in the same run. The counter "vs_peer" is our time divided by the peer's.
// QUORVANT_BENCH_TEXT_MB sets the text size (default 100).
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <map>
#include <random>
#include <string>

#include "platform/unicode/Segments.hpp"
#include "tools/text/CaseConverter.hpp"
#include "tools/text/TextCounter.hpp"
#include "tools/text/TextDiff.hpp"
#include "tools/text/WordFrequency.hpp"

using namespace quorvant;

namespace {

// Generates one pseudo-random text on first use, keeps it in memory for our tools and in a
// temporary file for the shell commands, and shares it between the benchmarks until the process
// exits. compare() fetches the text before its loop, times the work with its own clock, then gets
// the command's time from peerSeconds() and publishes both as counters. The line diff goes another
// way: it has no peer and runs on a slice of the same text.
struct Corpus {
    std::string text;
    std::string path;  // the same text on disk, for the peers
    std::string dir;
    ~Corpus() {
        // The file has to go first, because rmdir refuses a directory that isn't empty. Empty
        // names mean the directory was never made, so there is nothing to remove.
        if (!path.empty()) ::unlink(path.c_str());
        if (!dir.empty()) ::rmdir(dir.c_str());
    }
};

std::size_t corpusBytes() {
    const char* mb = std::getenv("QUORVANT_BENCH_TEXT_MB");
    long n = mb ? std::strtol(mb, nullptr, 10) : 100;
    // Zero, a negative number and text that doesn't start with a number all fall back to 100. The
    // shift turns mebibytes into bytes: 3 becomes 3,145,728.
    return static_cast<std::size_t>(n > 0 ? n : 100) << 20;
}

// English-like prose: a few hundred words with a skewed frequency, punctuation, 70-column lines.
const Corpus& corpus() {
    static const Corpus c = [] {
        static const char* vocabulary[] = {"the",      "of",
                                           "and",      "to",
                                           "in",       "a",
                                           "is",       "that",
                                           "for",      "it",
                                           "as",       "was",
                                           "with",     "be",
                                           "by",       "on",
                                           "not",      "he",
                                           "this",     "are",
                                           "or",       "his",
                                           "from",     "at",
                                           "which",    "but",
                                           "have",     "an",
                                           "had",      "they",
                                           "you",      "were",
                                           "their",    "one",
                                           "all",      "we",
                                           "can",      "her",
                                           "has",      "there",
                                           "been",     "if",
                                           "more",     "when",
                                           "will",     "would",
                                           "who",      "so",
                                           "no",       "time",
                                           "people",   "river",
                                           "mountain", "quorum",
                                           "silver",   "lantern",
                                           "harbour",  "meadow",
                                           "whisper",  "engine",
                                           "letter",   "garden",
                                           "winter",   "signal",
                                           "market",   "island",
                                           "thunder",  "pocket",
                                           "journey",  "kitchen",
                                           "library",  "morning",
                                           "evening",  "window",
                                           "shadow",   "candle",
                                           "1999",     "42",
                                           "e.g.",     "it's",
                                           "don't",    "state-of-the-art",
                                           "naïve",    "café"};
        // The fixed seed gives the same text on every run with the same standard library. Another
        // library may draw differently, since the standard doesn't fix the distribution's
        // algorithm.
        std::mt19937 rng(2026);
        // Low indexes are the likeliest: about 6% of draws give index 0 and 5.6% index 1, so the
        // order of the table sets how common a word is. The modulo below wraps large draws back to
        // the start of the table.
        std::geometric_distribution<int> pick(0.06);
        Corpus out;
        const std::size_t target = corpusBytes();
        out.text.reserve(target + 128);
        std::size_t column = 0;
        while (out.text.size() < target) {
            std::size_t i = static_cast<std::size_t>(pick(rng)) % std::size(vocabulary);
            out.text += vocabulary[i];
            // Columns are counted in bytes and leave out the punctuation mark. The line breaks
            // after the word that passes 70: at column 68, "river" makes 73 and ends the line.
            column += std::char_traits<char>::length(vocabulary[i]);
            int mark = static_cast<int>(rng() % 40);
            if (mark == 0) out.text += ".";
            if (mark == 1) out.text += ",";
            if (column > 70) {
                out.text += "\n";
                column = 0;
            } else {
                out.text += " ";
                ++column;
            }
        }
        const char* tmp = std::getenv("TMPDIR");
        std::string dir = std::string(tmp ? tmp : "/tmp") + "/quorvant-bench-XXXXXX";
        // mkdtemp overwrites the six X's in place, so dir holds the real name afterwards. If it
        // fails, path stays empty and our tools are still timed, but every peer time is 0.
        if (mkdtemp(dir.data())) {
            out.dir = dir;
            out.path = dir + "/corpus.txt";
            // The temporary stream is destroyed at the end of this statement, which flushes and
            // closes the file before a peer can read it.
            std::ofstream(out.path, std::ios::binary) << out.text;
        }
        return out;
    }();
    return c;
}

// Seconds the shell command takes on the corpus file ("{}" stands for its path); 0 when it fails.
double peerSeconds(const std::string& command) {
    // Keyed by the command before the path is filled in, so the two benchmarks that use "wc -w <
    // {}" share one run. A failed command is stored as 0 and isn't tried again.
    static std::map<std::string, double> cache;
    if (auto it = cache.find(command); it != cache.end()) return it->second;
    const Corpus& c = corpus();
    if (c.path.empty()) return 0;
    std::string line = command;
    // The command must contain "{}", otherwise replace() throws std::out_of_range. The quotes keep
    // a path with spaces in one piece.
    line.replace(line.find("{}"), 2, "'" + c.path + "'");
    auto start = std::chrono::steady_clock::now();
    // The measured time includes starting the shell and its processes and reading the file, while
    // our side works on text already in memory.
    int rc = std::system(("LC_ALL=C.UTF-8 " + line + " > /dev/null").c_str());
    double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    return cache[command] = rc == 0 ? seconds : 0;
}

template <typename Work>
void compare(benchmark::State& state, const std::string& peer, Work&& work) {
    const Corpus& c = corpus();
    double ours = 0;
    for (auto _ : state) {
        auto start = std::chrono::steady_clock::now();
        work(c.text);
        ours += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
    // The iteration count is read after the loop has finished, which makes this the mean seconds
    // per pass.
    ours /= static_cast<double>(state.iterations());
    double theirs = peerSeconds(peer);
    state.counters["peer_s"] = theirs;
    // Ours at 0.5 s against a peer at 0.25 s gives 2, so values above 1 mean we are slower. A 0
    // means there is no peer time, not an instant result.
    state.counters["vs_peer"] = theirs > 0 ? ours / theirs : 0;
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * c.text.size()));
}

void BM_WordCount(benchmark::State& state) {
    compare(state, "wc -w < {}",
            [](const std::string& text) { benchmark::DoNotOptimize(TextCounter::stats(text)); });
}
// A fixed count stops the library from choosing its own number of passes over a text this large.
BENCHMARK(BM_WordCount)->Unit(benchmark::kMillisecond)->Iterations(2);

// The word figure alone, the same job as wc -w; the counter tool adds seven more figures.
void BM_WordsOnly(benchmark::State& state) {
    compare(state, "wc -w < {}",
            [](const std::string& text) { benchmark::DoNotOptimize(unicode::wordCount(text)); });
}
BENCHMARK(BM_WordsOnly)->Unit(benchmark::kMillisecond)->Iterations(2);

void BM_WordFrequency(benchmark::State& state) {
    WordFrequency tool;
    Params params = tool.defaultParams();
    // The doubled backslash leaves \n for tr to read as a newline. That puts words on separate
    // lines, and sort then brings equal ones together, as uniq -c counts only neighbouring
    // repeats.
    compare(state, "tr -s ' ' '\\n' < {} | sort | uniq -c", [&](const std::string& text) {
        benchmark::DoNotOptimize(tool.run(text, "words", params));
    });
}
BENCHMARK(BM_WordFrequency)->Unit(benchmark::kMillisecond)->Iterations(2);

void BM_CaseUpper(benchmark::State& state) {
    CaseConverter tool;
    compare(state, "tr '[:lower:]' '[:upper:]' < {}", [&](const std::string& text) {
        benchmark::DoNotOptimize(tool.run(text, "upper", Params{}));
    });
}
BENCHMARK(BM_CaseUpper)->Unit(benchmark::kMillisecond)->Iterations(2);

void BM_CaseSnake(benchmark::State& state) {
    CaseConverter tool;
    // Each run of characters outside the class becomes a single underscore, so "river, time" turns
    // into "river_time".
    compare(state, "tr -cs '[:alnum:]' '_' < {}", [&](const std::string& text) {
        benchmark::DoNotOptimize(tool.run(text, "snake", Params{}));
    });
}
BENCHMARK(BM_CaseSnake)->Unit(benchmark::kMillisecond)->Iterations(1);

// Line diff of the first megabyte against a copy with every hundredth line changed.
void BM_DiffLines(benchmark::State& state) {
    const std::string& text = corpus().text;
    // The cut at 1,048,576 bytes can fall in the middle of a line, so the last line may lack its
    // newline.
    std::string before = text.substr(0, std::min<std::size_t>(text.size(), 1 << 20));
    std::string after;
    std::size_t line = 0, start = 0;
    while (start < before.size()) {
        std::size_t end = before.find('\n', start);
        // Stepping past the newline keeps it with its line, and an unterminated last line ends at
        // the end of the text. Either way end is beyond start, so the loop always advances.
        end = end == std::string::npos ? before.size() : end + 1;
        after += (++line % 100 == 0 ? "changed " : "") + before.substr(start, end - start);
        start = end;
    }
    TextDiff tool;
    Params params{{"other", after}};
    for (auto _ : state) benchmark::DoNotOptimize(tool.run(before, "lines", params));
    // Only the unchanged side is counted, so the rate is per byte of before, not of both texts.
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * before.size()));
}
BENCHMARK(BM_DiffLines)->Unit(benchmark::kMillisecond);

}  // namespace
