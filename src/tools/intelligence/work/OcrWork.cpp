// Text recognition's work: each file turned into page pictures a few at a time (a PDF's pages are
// rendered, read side by side and dropped before the next), read in the languages asked for or
// detected on the file's first page with text, and the pages' texts joined.
#include <cmath>

#include "core/module/ModuleWork.hpp"
#include "platform/ocr/Ocr.hpp"
#include "tools/intelligence/IntelligenceTools.hpp"
#include "tools/intelligence/OcrPages.hpp"
#include "tools/intelligence/OcrReader.hpp"

namespace quorvant {

namespace {

std::vector<OCRTool::Line> toolLines(const std::vector<ocr::Line>& found) {
    std::vector<OCRTool::Line> lines;
    lines.reserve(found.size());
    for (const ocr::Line& l : found)
        lines.push_back({l.text, l.confidence, l.x, l.y, l.width, l.height});
    return lines;
}

std::string pageText(const std::string& mode, const std::vector<OCRTool::Line>& lines) {
    if (mode == "lines") return OCRTool::listing(lines);
    if (mode == "table") return OCRTool::table(lines);
    return OCRTool::text(lines);
}

ToolResult recognizeFiles(const ToolInput& input, const std::string& mode, const Params& params,
                          const ToolContext& context) {
    const std::vector<Path> files =
        input.kind() == ToolInput::Kind::files ? input.files() : std::vector<Path>{};
    OcrReader reader(OCRTool::languageCodes(params["langs"]), params["level"] != "fast");
    std::string joined;
    for (std::size_t i = 0; i < files.size(); ++i) {
        context.checkCancelled();
        reader.nextFile();
        std::string fileText;
        bool first = true;
        const double share = 1.0 / static_cast<double>(files.size());
        ocrpages::forEachBatch(
            files[i], context, [&] { return reader.batchSize(); },
            [&](std::vector<ocr::Bitmap>&& pages, int dpi) {
                for (const auto& found :
                     reader.readPages(pages, dpi, [&] { context.checkCancelled(); })) {
                    if (!first) fileText += "\n\n";
                    first = false;
                    fileText += pageText(mode, toolLines(found));
                }
            },
            {}, [&](double done) { context.report((static_cast<double>(i) + done) * share); });
        if (files.size() >= 2)
            fileText = "\u2014 " + files[i].filename().string() + "\n" + fileText;
        if (i) joined += "\n\n";
        joined += fileText;
    }
    return ToolResult::makeText(joined.empty() ? "No text found." : joined);
}

}  // namespace

}  // namespace quorvant

QUORVANT_MODULE_WORK("ocr", {"text", quorvant::recognizeFiles}, {"lines", quorvant::recognizeFiles},
                     {"table", quorvant::recognizeFiles});
