/*
 * Turns a PDF into text: a summary of the document, its bare text, or Markdown with a section for
 * each page. The module rows share `info`, which hands the first file to `describe`, and the mode
 * decides the branch there. The summary draws on two views of the same file: the renderer supplies
 * the text layer, and the opened document supplies structure such as sizes, fonts and permissions.
 * The result is returned as text and no file is written.
 */
#include "tools/pdf/InfoWork.hpp"

#include <cstdio>
#include <filesystem>
#include <set>

#include "core/module/ModuleWork.hpp"
#include "platform/locale/DateFormat.hpp"
#include "platform/locale/NumberFormat.hpp"
#include "platform/pdf/Pdf.hpp"
#include "platform/pdf/PdfEdit.hpp"
#include "tools/text/SharedText.hpp"

namespace quorvant::pdfinfo {

namespace {

// At most `limit` characters (code points) of `text`, then spaces up to that width.
std::string column(const std::string& text, std::size_t limit) {
    // The lead byte of each UTF-8 sequence tells its length, so a two-byte "·" counts as one
    // character and is never cut in half. "Pages" with a limit of 15 comes out as 5 letters and 10
    // spaces.
    std::string out;
    std::size_t shown = 0;
    for (std::size_t i = 0; i < text.size() && shown < limit;) {
        std::size_t length = 1;
        const auto lead = static_cast<unsigned char>(text[i]);
        if (lead >= 0xf0)
            length = 4;
        else if (lead >= 0xe0)
            length = 3;
        else if (lead >= 0xc0)
            length = 2;
        // `append` stops at the end of the string, so a sequence cut short there adds just the
        // bytes that exist.
        out.append(text, i, length);
        i += length;
        ++shown;
    }
    // The loop ends once `shown` reaches `limit`, so this unsigned subtraction can't wrap around.
    out.append(limit - shown, ' ');
    return out;
}

std::string yesNo(bool value) {
    return value ? "yes" : "no";
}

// Only ASCII white space counts as blank. Any other byte, including those of a UTF-8 no-break
// space, makes the text visible.
bool hasVisibleText(const std::string& text) {
    for (unsigned char c : text)
        if (c != ' ' && c != '\t' && c != '\n' && c != '\r' && c != '\f' && c != '\v') return true;
    return false;
}

std::string sizeText(PdfSize size) {
    char buffer[160];
    // A page of 595.28 by 841.89 points reads "595 × 842 pt (210 × 297 mm)". The report groups
    // pages by this text, so sizes that round alike are counted together.
    std::snprintf(buffer, sizeof buffer, "%.0f \u00d7 %.0f pt (%.0f \u00d7 %.0f mm)", size.width,
                  size.height, size.width / 72 * 25.4, size.height / 72 * 25.4);
    return buffer;
}

// A page's text without the line breaks and the page break that extraction ends it with.
std::string pageText(const PdfRenderer& renderer, int index) {
    std::string text = renderer.text(index);
    while (!text.empty() && (text.back() == '\f' || text.back() == '\n' || text.back() == '\r'))
        text.pop_back();
    return text;
}

std::string report(const Path& file, const PdfDocument& doc, const PdfRenderer& renderer) {
    std::string all;
    const int pages = pdfPagesToRead(doc.pageCount(), renderer.pageCount());
    for (int i = 0; i < pages; ++i) {
        const std::string page = pageText(renderer, i);
        // Pages without text are skipped before the separator is added, so they leave no blank
        // lines and don't affect the character count.
        if (page.empty()) continue;
        if (!all.empty()) all.push_back('\n');
        all += page;
    }
    const sharedtext::TextFigures stats = sharedtext::textFigures(all);
    const PdfStructure s = pdfStructure(doc);

    // Page sizes in the order first seen, so equal counts keep that order after a stable sort.
    std::vector<std::pair<std::string, int>> sizes;
    std::set<std::string> fonts;
    long long xobjects = 0;
    for (const PdfStructure::Page& page : s.pages) {
        const std::string text = sizeText(page.mediaBox);
        auto found = std::find_if(sizes.begin(), sizes.end(),
                                  [&](const auto& entry) { return entry.first == text; });
        if (found == sizes.end())
            sizes.emplace_back(text, 1);
        else
            ++found->second;
        // The set drops fonts repeated on several pages and keeps the names sorted for the list at
        // the end.
        fonts.insert(page.fonts.begin(), page.fonts.end());
        xobjects += page.xobjects;
    }
    std::stable_sort(sizes.begin(), sizes.end(),
                     [](const auto& a, const auto& b) { return a.second > b.second; });

    std::error_code ec;
    // The overload with an error code doesn't throw: a size that can't be read is shown as zero
    // bytes and the rest of the report still appears.
    const auto bytes = std::filesystem::file_size(file, ec);

    std::vector<std::string> lines;
    lines.push_back(file.filename().string());
    auto add = [&](const std::string& label, const std::string& value) {
        // Values line up because labels are padded to 15 characters. The longest fixed label, "Has
        // text layer", has 14, which leaves one space before its value.
        lines.push_back(column(label, 15) + value);
    };
    add("Pages", std::to_string(doc.pageCount()));
    add("File size", locale::formatByteCount(ec ? 0 : static_cast<std::int64_t>(bytes)));
    add("PDF version", s.version);
    add("Encrypted", yesNo(s.encrypted));
    add("Allows copy", yesNo(s.allowsCopy) + " \u00b7 print " + yesNo(s.allowsPrint));
    add("Words",
        std::to_string(stats.words) + "  (" + std::to_string(stats.characters) + " characters)");
    add("Has text layer", hasVisibleText(all) ? "yes" : "no \u00b7 scanned? try OCR");
    add("XObjects", std::to_string(xobjects) + " (images and forms)");
    add("Outline", std::to_string(s.outlineTopLevel) + " top-level bookmarks");
    // Dates read as moments are shown in the reader's own locale and time zone; a date that does
    // not read stays as the file has it.
    for (const PdfStructure::Information& entry : s.information)
        add(column(entry.key, 15),
            entry.moment ? DateFormat::formatMediumMedium(*entry.moment) : entry.value);
    lines.emplace_back();
    lines.emplace_back("Page sizes");
    for (const auto& [text, count] : sizes)
        lines.push_back("  " + std::to_string(count) + "\u00d7 " + text);
    lines.emplace_back();
    lines.push_back("Fonts (" + std::to_string(fonts.size()) + ")");
    for (const std::string& font : fonts) lines.push_back("  " + font);

    std::string out;
    // Line breaks go between lines only, so the report doesn't end with one.
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (i > 0) out.push_back('\n');
        out += lines[i];
    }
    return out;
}

// The text layer alone. Only a file it cannot read is opened for its structure too, which says
// why (a password, say) in the words of every PDF tool.
PdfRenderer openForText(const Path& file, const std::string& password) {
    try {
        return PdfRenderer::open(file, password);
    } catch (const ToolError&) {
        // If this open fails too, its error replaces the renderer's. If it succeeds, the `throw`
        // below passes on the renderer's original error.
        PdfDocument::open(file, password);
        throw;
    }
}

}  // namespace

std::string describe(const Path& file, const std::string& mode, const std::string& password) {
    // Every mode other than "text" and "markdown" gets the report, so a new mode needs its own
    // branch ahead of this one.
    if (mode != "text" && mode != "markdown") {
        PdfDocument doc = PdfDocument::open(file, password);
        return report(file, doc, PdfRenderer::open(file, password));
    }
    PdfRenderer renderer = openForText(file, password);
    const int pages =
        pdfPagesToRead(PdfDocument::open(file, password).pageCount(), renderer.pageCount());
    std::string out;
    if (mode == "text") {
        // Pages without text add nothing, not even a separator.
        for (int i = 0; i < pages; ++i) {
            std::string page = pageText(renderer, i);
            if (page.empty()) continue;
            // The separator is added only once something has been written. With text on pages 1
            // and 3 alone, the output holds those two texts and one form feed between them.
            if (!out.empty()) out += "\n\n\f\n\n";
            out += page;
        }
        return out;
    }
    for (int i = 0; i < pages; ++i) {
        // Unlike the plain text, Markdown keeps pages without text: each still gets its heading,
        // so the numbers match the positions in the document.
        if (i > 0) out += "\n\n";
        out += "## Page " + std::to_string(i + 1) + "\n\n" + pageText(renderer, i);
    }
    return out;
}

namespace {

ToolResult info(const ToolInput& input, const std::string& mode, const Params& params,
                const ToolContext&) {
    if (input.files().empty()) throw ToolError::invalidInput("Add a PDF.");
    return ToolResult::makeText(describe(input.files().front(), mode, params["password"]));
}

}  // namespace

QUORVANT_MODULE_WORK("pdfinfo", {"text", info}, {"info", info}, {"markdown", info});

}  // namespace quorvant::pdfinfo
