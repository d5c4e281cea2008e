// Search by meaning, apart from any embedding: the documents a search reads, the chunks of their
// text, the ranking and the report.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "base/Strings.hpp"
#include "platform/unicode/Segments.hpp"
#include "tools/intelligence/IntelligenceTools.hpp"

namespace quorvant {

namespace {

// Ranks documents by how near their name or text lies to a query, with the distance measure and
// the text reader handed in by the caller. search gathers files through listFiles, keeps those
// searched accepts, and scores each by the smallest distance among its name and its first chunks.
// The results are then sorted and printed with a percentage, a shortened path and, where a chunk
// won, a quote from it. The limits here bound the work per run and per document.
constexpr std::size_t kMostDocuments = 3000;
constexpr int kChunkSize = 600, kChunks = 8;
constexpr std::size_t kSnippet = 140;
constexpr std::int64_t kDefaultTop = 15;

bool hidden(const Path& p) {
    const std::string name = p.filename().string();
    return !name.empty() && name.front() == '.';
}

// The regular files below the folders at every depth, in a stable order; hidden items skipped,
// links neither followed nor listed, unreadable folders passed over.
std::vector<Path> listFiles(const std::vector<Path>& folders, const ToolContext& context) {
    // Errors go to `ec` rather than being thrown, so one bad folder doesn't end the search.
    std::vector<Path> out;
    for (const Path& folder : folders) {
        std::error_code ec;
        if (std::filesystem::is_symlink(folder, ec)) continue;
        // A file given in place of a folder is taken directly, without the hidden-name test.
        if (std::filesystem::is_regular_file(folder, ec)) {
            out.push_back(folder);
            continue;
        }
        // Directory iteration has no defined order, so each folder's files are collected and
        // sorted apart; the folders keep the order they were given in.
        std::vector<Path> here;
        for (std::filesystem::recursive_directory_iterator
                 it(folder, std::filesystem::directory_options::skip_permission_denied, ec),
             end;
             !ec && it != end; it.increment(ec)) {
            context.checkCancelled();
            const auto& entry = *it;
            if (hidden(entry.path())) {
                // Stops the descent, so nothing below a folder such as ".git" is listed; skipping
                // the entry alone would still walk its contents.
                if (entry.is_directory(ec) && !entry.is_symlink(ec)) it.disable_recursion_pending();
                continue;
            }
            // Must come before the next test, since is_regular_file follows a link to its target.
            if (entry.is_symlink(ec)) continue;
            if (entry.is_regular_file(ec)) here.push_back(entry.path());
        }
        std::sort(here.begin(), here.end());
        out.insert(out.end(), here.begin(), here.end());
    }
    return out;
}

std::string abbreviated(const Path& p) {
    const char* home = std::getenv("HOME");
    const std::string s = p.string();
    if (!home || !*home) return s;
    std::string h = home;
    while (h.size() > 1 && h.back() == '/') h.pop_back();
    if (s == h) return "~";
    // The character after the home path must be a slash: with home "/home/a", "/home/a/x" becomes
    // "~/x" but "/home/ab/x" stays whole.
    if (s.size() > h.size() && s.compare(0, h.size(), h) == 0 && s[h.size()] == '/')
        return "~" + s.substr(h.size());
    return s;
}

// Turns a file name into words the embedding can compare with the query: "trip-notes_2.txt"
// becomes "trip notes 2".
std::string nameOf(const Path& file) {
    std::string name = file.stem().string();
    std::replace(name.begin(), name.end(), '-', ' ');
    std::replace(name.begin(), name.end(), '_', ' ');
    return name;
}

}  // namespace

const std::set<std::string>& SemanticSearch::textExts() {
    static const std::set<std::string> exts = {
        "txt", "md", "markdown", "csv",  "json", "yaml", "yml", "html", "htm", "swift", "py", "js",
        "ts",  "go", "rs",       "java", "c",    "h",    "rb",  "sh",   "xml", "log",   "tex"};
    return exts;
}

bool SemanticSearch::searched(const Path& file) {
    std::string ext = asciiLower(file.extension().string());
    if (!ext.empty()) ext.erase(0, 1);
    return textExts().count(ext) || ext == "pdf" || ext == "docx" || ext == "rtf" || ext == "doc" ||
           ext == "odt";
}

// Cuts text into runs of whole words, `size` being a rough character count at five to a word. With
// 600 and 8 that is 120 words a chunk and 960 words of a document at most; 250 words give chunks
// of 120, 120 and 10. Line breaks and repeated spaces become single spaces.
std::vector<std::string> SemanticSearch::chunks(const std::string& text, int size, int max) {
    std::vector<std::string> words;
    std::size_t i = 0;
    auto space = [](unsigned char c) { return c == ' ' || (c >= '\t' && c <= '\r'); };
    while (i < text.size()) {
        while (i < text.size() && space(text[i])) ++i;
        std::size_t start = i;
        while (i < text.size() && !space(text[i])) ++i;
        if (i > start) words.push_back(text.substr(start, i - start));
    }
    std::vector<std::string> out;
    // At least one word a chunk: a size below 5 would otherwise give a step of 0 and the loop
    // would not advance.
    const std::size_t per = std::max(size / 5, 1);
    for (std::size_t k = 0; k < words.size() && static_cast<int>(out.size()) < max; k += per) {
        std::vector<std::string> piece(words.begin() + k,
                                       words.begin() + std::min(words.size(), k + per));
        out.push_back(join(piece, " "));
    }
    return out;
}

std::string SemanticSearch::search(const std::vector<Path>& folders, const std::string& query,
                                   std::int64_t top, const Embedding& embedding, const Reader& read,
                                   const ToolContext& context) {
    std::vector<Path> documents;
    for (const Path& f : listFiles(folders, context))
        if (searched(f)) documents.push_back(f);
    if (documents.empty()) return "No searchable documents in that folder.";
    // Documents past the limit are dropped in listing order, before any is scored.
    const std::size_t count = std::min(documents.size(), kMostDocuments);
    struct Result {
        Path file;
        double distance;
        std::string snippet;
    };
    std::vector<Result> results;
    for (std::size_t p = 0; p < count; ++p) {
        context.checkCancelled();
        if (p % 20 == 0) context.report(static_cast<double>(p) / count);
        const Path& file = documents[p];
        // The name's distance is the one to beat. A document whose text can't be read keeps it and
        // is still ranked.
        Result r{file, embedding.distance(query, nameOf(file)), ""};
        if (std::optional<std::string> text = read(file))
            for (const std::string& chunk : chunks(*text, kChunkSize, kChunks)) {
                const double d = embedding.distance(query, chunk);
                // Strictly nearer, so on a tie the name or the earlier chunk stands. The snippet
                // remains empty when the name wins, and the report then prints no quote.
                if (d < r.distance) {
                    r.distance = d;
                    r.snippet = std::string(unicode::firstGraphemes(chunk, kSnippet));
                }
            }
        results.push_back(std::move(r));
    }
    // Stable, so documents at equal distance keep their listing order.
    std::stable_sort(results.begin(), results.end(),
                     [](const Result& a, const Result& b) { return a.distance < b.distance; });
    // A `top` of zero or less means the default of 15.
    const std::size_t shown = std::min<std::size_t>(
        results.size(), top > 0 ? static_cast<std::size_t>(top) : kDefaultTop);
    std::string out;
    for (std::size_t i = 0; i < shown; ++i) {
        const Result& r = results[i];
        char percent[32];
        // Maps distance 0 to 100% and 2 or more to 0%; a distance of 0.6 gives 1.4 * 0.5 * 100 =
        // 70%.
        const double similarity = std::max(0.0, 2 - r.distance) * 0.5 * 100;
        std::snprintf(percent, sizeof percent, "%3.0f%%",
                      std::isfinite(similarity) ? similarity : 0.0);
        if (i) out += "\n";
        out += std::string(percent) + "  " + abbreviated(r.file);
        if (!r.snippet.empty()) out += "\n      \u201c" + r.snippet + "\u2026\u201d";
    }
    return out;
}

}  // namespace quorvant
