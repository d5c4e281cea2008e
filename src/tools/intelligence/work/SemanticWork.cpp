// The semantic search tool's run: the query is checked, then the search needs a sentence
// embedding, and Debian packages none; the documents' texts come from plain files and PDFs.
#include <fstream>
#include <sstream>

#include "base/Strings.hpp"
#include "base/Utf8.hpp"
#include "core/module/ModuleWork.hpp"
#include "platform/pdf/Pdf.hpp"
#include "tools/intelligence/IntelligenceTools.hpp"

namespace quorvant {

namespace {

// Only so much of a document takes part (eight chunks of 120 words): reading stops well past it.
constexpr std::size_t kLongestRead = std::size_t{4} << 20;
constexpr int kPdfPages = 6;

std::optional<std::string> documentText(const Path& file) {
    std::string ext = asciiLower(file.extension().string());
    if (!ext.empty()) ext.erase(0, 1);
    if (SemanticSearch::textExts().count(ext)) {
        std::ifstream in(file, std::ios::binary);
        if (!in) return std::nullopt;
        std::string text(kLongestRead, '\0');
        in.read(text.data(), static_cast<std::streamsize>(text.size()));
        text.resize(static_cast<std::size_t>(in.gcount()));
        // A character cut at the end of what was read is dropped, not taken as bad text.
        for (int i = 0; i < 3 && text.size() == kLongestRead && !utf8::isValid(text); ++i)
            text.pop_back();
        if (!utf8::isValid(text)) return std::nullopt;
        return text;
    }
    if (ext == "pdf") {
        try {
            PdfRenderer pdf = PdfRenderer::open(file, "");
            std::vector<std::string> pages;
            for (int i = 0; i < std::min(pdf.pageCount(), kPdfPages); ++i) {
                std::string page = pdf.text(i);
                if (!page.empty()) pages.push_back(std::move(page));
            }
            return join(pages, "\n");
        } catch (const ToolError&) {
            return std::nullopt;
        }
    }
    // Word, RTF and OpenDocument files are ranked by their names alone.
    return std::nullopt;
}

// No sentence embedding is installed on this system: the seam stays empty.
const SemanticSearch::Embedding* installedEmbedding(const std::string&) {
    return nullptr;
}

ToolResult searchByMeaning(const ToolInput& input, const std::string&, const Params& params,
                           const ToolContext& context) {
    std::string query = params.string("query");
    const std::size_t first = query.find_first_not_of(" \t");
    query = first == std::string::npos
                ? std::string()
                : query.substr(first, query.find_last_not_of(" \t") - first + 1);
    if (query.empty()) throw ToolError::invalidInput("Type what you\u2019re looking for.");
    const SemanticSearch::Embedding* embedding = installedEmbedding(query);
    // With no model at all, the language is not what is missing: the message names the model.
    if (!embedding)
        throw ToolError::unavailable(
            "Searching by meaning needs a sentence-embedding model, which isn\u2019t installed.");
    const std::vector<Path> folders =
        input.kind() == ToolInput::Kind::files ? input.files() : std::vector<Path>{};
    return ToolResult::makeText(SemanticSearch::search(folders, query, params.integer("top"),
                                                       *embedding, documentText, context));
}

}  // namespace

}  // namespace quorvant

QUORVANT_MODULE_WORK("semantic", {"search", quorvant::searchByMeaning});
