// PDF metadata: title, author, subject and keywords set, or all document information removed.
#include "core/module/ModuleWork.hpp"
#include "platform/pdf/Pdf.hpp"
#include "platform/pdf/PdfEdit.hpp"
#include "tools/pdf/PdfWork.hpp"

namespace quorvant {

namespace {

std::string trimBlanks(const std::string& text) {
    const std::size_t first = text.find_first_not_of(" \t");
    if (first == std::string::npos) return {};
    return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

// The format's Keywords is one text: the pieces between commas, trimmed, empty pieces dropped,
// joined by ", ".
std::string keywordText(const std::string& value) {
    std::string out;
    std::size_t start = 0;
    bool first = true;
    while (start <= value.size()) {
        std::size_t end = value.find(',', start);
        if (end == std::string::npos) end = value.size();
        if (end > start) {
            if (!first) out += ", ";
            out += trimBlanks(value.substr(start, end - start));
            first = false;
        }
        start = end + 1;
    }
    return out;
}

ToolResult meta(const ToolInput& input, const std::string& mode, const Params& params,
                const ToolContext& context) {
    if (input.files().empty()) throw ToolError::invalidInput("Add a PDF.");
    const Path& file = input.files().front();
    PdfDocument doc = PdfDocument::open(file, params["password"]);
    std::string suffix = "edited";
    if (mode == "strip") {
        pdfStripInformation(doc);
        suffix = "clean";
    } else {
        // An empty value keeps what is there; blanks count as a value.
        for (const char* key : {"title", "author", "subject"}) {
            const std::string& value = params[key];
            if (value.empty()) continue;
            std::string name = key;
            name[0] = static_cast<char>(name[0] - 'a' + 'A');
            pdfSetInformation(doc, name, value);
        }
        if (!params["keywords"].empty())
            pdfSetInformation(doc, "Keywords", keywordText(params["keywords"]));
    }
    const std::string shown = pdfwork::plannedName(file, suffix, "pdf", context);
    // A protected document's copy keeps its passwords and permissions: changing a title is no
    // reason to hand out an open copy.
    auto save = [&](const Path& temp) { doc.saveKeepingProtection(temp, shown); };
    return ToolResult::makeFiles({pdfwork::writeNewFile(file, suffix, "pdf", context, save)});
}

}  // namespace

QUORVANT_MODULE_WORK("pdfmeta", {"edit", meta}, {"strip", meta});

}  // namespace quorvant
