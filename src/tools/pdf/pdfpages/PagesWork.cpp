// Organize pages: split, extract, delete, reorder, rotate, reverse, duplicate and interleave.
#include <algorithm>
#include <set>

#include "core/module/ModuleWork.hpp"
#include "platform/pdf/Pdf.hpp"
#include "tools/pdf/PdfUtil.hpp"
#include "tools/pdf/PdfWork.hpp"

namespace quorvant {

namespace {

std::string suffixOf(const std::string& mode) {
    if (mode == "extract") return "extracted";
    if (mode == "delete") return "trimmed";
    if (mode == "reorder") return "reordered";
    if (mode == "rotate") return "rotated";
    if (mode == "reverse") return "reversed";
    if (mode == "duplicate") return "duplicated";
    return "interleaved";
}

void saveAs(PdfBuilder& built, const Path& source, const std::string& suffix,
            const ToolContext& context, std::vector<Path>& written) {
    written.push_back(pdfwork::writeNewFile(source, suffix, "pdf", context, [&](const Path& temp) {
        built.save(temp, pdfwork::plannedName(source, suffix, "pdf", context));
    }));
}

Path interleave(const std::vector<Path>& files, const Params& params, const ToolContext& context) {
    if (files.size() != 2) throw ToolError::invalidInput("Add two PDFs: fronts, then backs.");
    PdfDocument fronts = PdfDocument::open(files[0], params["password"]);
    PdfDocument backs = PdfDocument::open(files[1], params["password"]);
    const int f = fronts.pageCount();
    const int b = backs.pageCount();
    const bool reversed = params.flag("backReversed");
    PdfBuilder out;
    // One copy, one protection: the fronts' when they have one, else the backs'.
    out.keepProtectionOf(fronts);
    out.keepProtectionOf(backs);
    out.keepDestinations();
    out.keepOutlines();
    for (int k = 0; k < std::max(f, b); ++k) {
        context.checkCancelled();
        if (k < f) out.appendPage(fronts, k);
        if (k < b) out.appendPage(backs, reversed ? b - 1 - k : k);
    }
    std::vector<Path> written;
    saveAs(out, files[0], "interleaved", context, written);
    return written.front();
}

// A selection that names no page (",,", say) would write a PDF, or a folder, without pages: it
// is refused like a page that is not there, with the empty text it came down to.
[[noreturn]] void nothingChosen(int count) {
    throw ToolError::invalidInput("Page \u201c\u201d is outside 1\u2013" + std::to_string(count) +
                                  ".");
}

// The groups of a split, each a list of indices.
std::vector<std::vector<int>> splitGroups(const Params& params, int count) {
    std::vector<std::vector<int>> groups;
    const std::string& how = params["how"];
    if (how == "n") {
        std::int64_t k = params.integer("n");
        if (k < 2) k = 1;
        for (std::int64_t first = 0; first < count; first += k) {
            std::vector<int> group;
            for (std::int64_t i = first; i < std::min<std::int64_t>(count, first + k); ++i)
                group.push_back(static_cast<int>(i));
            groups.push_back(std::move(group));
        }
    } else if (how == "ranges") {
        const std::string& text = params["pages"];
        std::size_t start = 0;
        // "," and ";" both start a new group; empty pieces are dropped.
        while (start <= text.size()) {
            std::size_t end = text.find_first_of(",;", start);
            if (end == std::string::npos) end = text.size();
            if (end > start)
                groups.push_back(PDFUtil::ranges(text.substr(start, end - start), count));
            start = end + 1;
        }
    } else {
        for (int i = 0; i < count; ++i) groups.push_back({i});
    }
    return groups;
}

Path split(const Path& file, PdfDocument& doc, const Params& params, const ToolContext& context) {
    const std::vector<std::vector<int>> groups = splitGroups(params, doc.pageCount());
    if (params["how"] == "ranges" &&
        std::none_of(groups.begin(), groups.end(), [](const auto& g) { return !g.empty(); }))
        nothingChosen(doc.pageCount());
    return pdfwork::writeNewFolder(file, "split", context, [&](const Path& folder) {
        std::set<std::string> used;
        for (const auto& group : groups) {
            if (group.empty()) continue;
            context.checkCancelled();
            std::string base = group.size() == 1 ? "page-" + std::to_string(group.front() + 1)
                                                 : "pages-" + std::to_string(group.front() + 1) +
                                                       "-" + std::to_string(group.back() + 1);
            // Two groups of the same pages would share a name: the later one takes the next
            // counter instead of replacing the earlier file.
            std::string name = base + ".pdf";
            for (int n = 2; used.count(name); ++n) name = base + " " + std::to_string(n) + ".pdf";
            used.insert(name);
            // Each part is the document itself with the other pages taken out.
            PdfDocument part = PdfDocument::open(file, params["password"]);
            if (!part.arrangePages(group)) nothingChosen(part.pageCount());
            part.saveKeepingProtection(folder / name, name);
        }
    });
}

// The new order: the pages named, then every other page in document order.
std::vector<int> reorder(const std::vector<int>& named, int count) {
    std::vector<int> order = named;
    std::set<int> seen(named.begin(), named.end());
    for (int i = 0; i < count; ++i)
        if (!seen.count(i)) order.push_back(i);
    return order;
}

Path organize(const Path& file, const std::string& mode, const Params& params,
              const ToolContext& context) {
    PdfDocument doc = PdfDocument::open(file, params["password"]);
    const int count = doc.pageCount();
    if (mode == "split") return split(file, doc, params, context);

    std::vector<int> pages;
    if (mode == "extract") {
        pages = PDFUtil::ranges(params["pages"], count);
        if (pages.empty()) nothingChosen(count);
    } else if (mode == "delete") {
        const std::vector<int> chosen = PDFUtil::ranges(params["pages"], count);
        const std::set<int> gone(chosen.begin(), chosen.end());
        if (static_cast<int>(gone.size()) >= count)
            throw ToolError::invalidInput("That would delete every page.");
        for (int i = 0; i < count; ++i)
            if (!gone.count(i)) pages.push_back(i);
    } else if (mode == "reorder") {
        pages = reorder(PDFUtil::ranges(params["order"], count), count);
    } else if (mode == "rotate") {
        const std::vector<int> chosen = PDFUtil::ranges(params["pages"], count);
        const std::int64_t angle = params.integer("angle");
        // /Rotate must be a multiple of 90; anything else makes a file readers refuse or
        // misdraw.
        if (angle % 90 != 0)
            throw ToolError::invalidInput("Pages can only turn by a multiple of 90\u00b0.");
        for (int i : chosen) {
            std::int64_t sum = 0;
            if (__builtin_add_overflow(static_cast<std::int64_t>(doc.rotation(i)), angle, &sum))
                sum = doc.rotation(i) + angle % 360;
            const std::int64_t turned = sum % 360;
            doc.setRotation(i, static_cast<int>(turned));
        }
    } else if (mode == "reverse") {
        for (int i = count - 1; i >= 0; --i) pages.push_back(i);
    } else if (mode == "duplicate") {
        const std::vector<int> chosen = PDFUtil::ranges(params["pages"], count);
        const std::set<int> twice(chosen.begin(), chosen.end());
        for (int i = 0; i < count; ++i) {
            pages.push_back(i);
            if (twice.count(i)) pages.push_back(i);
        }
    } else {
        throw ToolError::unknownMode(mode);
    }
    // The document's own pages are put in their new order, so its outline, names, labels, links,
    // form and protection stay with them.
    if (mode != "rotate" && !doc.arrangePages(pages)) nothingChosen(count);
    const std::string suffix = suffixOf(mode);
    return pdfwork::writeNewFile(file, suffix, "pdf", context, [&](const Path& temp) {
        doc.saveKeepingProtection(temp, pdfwork::plannedName(file, suffix, "pdf", context));
    });
}

ToolResult pages(const ToolInput& input, const std::string& mode, const Params& params,
                 const ToolContext& context) {
    const auto& files = input.files();
    if (files.empty()) throw ToolError::invalidInput("Add a PDF.");
    if (mode == "interleave") return ToolResult::makeFiles({interleave(files, params, context)});
    std::vector<Path> written;
    for (const Path& file : files) {
        context.checkCancelled();
        written.push_back(organize(file, mode, params, context));
    }
    return ToolResult::makeFiles(std::move(written));
}

}  // namespace

QUORVANT_MODULE_WORK("pdfpages", {"split", pages}, {"extract", pages}, {"delete", pages},
                     {"reorder", pages}, {"rotate", pages}, {"reverse", pages},
                     {"duplicate", pages}, {"interleave", pages});

}  // namespace quorvant
