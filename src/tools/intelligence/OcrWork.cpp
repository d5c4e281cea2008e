// Text recognition's work: each file turned into page pictures one at a time (a PDF page is
// rendered, read and dropped before the next), read by the ocr layer, and the pages' texts
// joined.
#include <cmath>

#include "core/module/ModuleWork.hpp"
#include "platform/ocr/Ocr.hpp"
#include "platform/pdf/Pdf.hpp"
#include "tools/intelligence/IntelligenceTools.hpp"
#include "tools/intelligence/IntelligenceWork.hpp"

namespace quorvant {

namespace {

// Entry is recognizeFiles, registered at the end as the work of the "ocr" module. It passes
// forEachPage a callback that reads each picture as it arrives, so page pictures are not
// collected. One engine, with the languages and level taken from the parameters, serves the files
// of the run. Lines come back as the ocr layer's type, are copied into the tool's own and laid out
// by mode before the texts are joined.
constexpr double kPdfDpi = 200;

// Goes by the extension alone; the file's content is not looked at. A name without an extension
// counts as an image.
bool isPdf(const Path& file) {
    std::string ext = file.extension().string();
    if (ext.empty()) return false;
    std::optional<FileType> type = FileType::fromExtension(ext.substr(1));
    return type && type->conformsTo(FileType::pdf());
}

// Calls `page` with each page picture of the file, in order, and the resolution it has (0 when
// unknown).
void forEachPage(const Path& file, const ToolContext& context,
                 const std::function<void(ocr::Bitmap&&, int)>& page) {
    if (!isPdf(file)) {
        Image image = Img::load(file);
        ocr::Bitmap bitmap{image.width(), image.height(),
                           intelligencework::grayOverWhite(image, file)};
        page(std::move(bitmap), 0);
        return;
    }
    // A locked file fails here with its own message: there is no password to give.
    PdfDocument::open(file, "");
    PdfRenderer renderer = PdfRenderer::open(file, "");
    for (int index = 0; index < renderer.pageCount(); ++index) {
        context.checkCancelled();
        std::optional<PdfSize> size = renderer.pageSize(index);
        // A page without a size is left out without a word: the callback never hears of it, so no
        // gap appears in the text.
        if (!size) continue;
        std::optional<PdfPixelSize> px = pdfPixelSize(*size, kPdfDpi);
        // Dividing the budget by the width tests the area without multiplying width by height,
        // which could overflow.
        const bool fits =
            px && px->width <= Img::kPixelBudget && px->height <= Img::kPixelBudget / px->width;
        if (!fits)
            throw ToolError::invalidInput(
                "Page " + std::to_string(index + 1) +
                " at 200 dpi is more than the 256 megapixels an image may have.");
        std::optional<PdfPicture> picture = renderer.render(index, kPdfDpi);
        if (!picture) continue;
        ocr::Bitmap bitmap{picture->width, picture->height,
                           intelligencework::grayOverWhite(picture->rgba)};
        // Drops the RGBA pixels before the callback runs, so they don't take up memory beside the
        // grey picture while the page is read.
        picture.reset();
        page(std::move(bitmap), static_cast<int>(kPdfDpi));
    }
}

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
    // Input that isn't files gives an empty list, so the loop is passed over and the answer is "No
    // text found."
    const std::vector<Path> files =
        input.kind() == ToolInput::Kind::files ? input.files() : std::vector<Path>{};
    // Settled before any file is opened, so codes that ocr::languages throws on stop the run at
    // once.
    const std::string languages = ocr::languages(OCRTool::languageCodes(params["langs"]));
    const bool accurate = params["level"] != "fast";
    std::optional<ocr::Engine> engine;
    std::string joined;
    for (std::size_t i = 0; i < files.size(); ++i) {
        context.checkCancelled();
        std::string fileText;
        bool first = true;
        forEachPage(files[i], context, [&](ocr::Bitmap&& page, int dpi) {
            context.checkCancelled();
            // Made at the first page that arrives and then kept for later pages and files.
            if (!engine) engine.emplace(languages, accurate);
            // The flag, not an empty fileText, decides on the separator, so a first page without
            // text still keeps its place ahead of the second.
            if (!first) fileText += "\n\n";
            first = false;
            fileText += pageText(mode, toolLines(engine->lines(page, dpi)));
        });
        if (files.size() >= 2)
            fileText = "\u2014 " + files[i].filename().string() + "\n" + fileText;
        if (i) joined += "\n\n";
        joined += fileText;
        context.report(static_cast<double>(i + 1) / static_cast<double>(files.size()));
    }
    return ToolResult::makeText(joined.empty() ? "No text found." : joined);
}

}  // namespace

}  // namespace quorvant

QUORVANT_MODULE_WORK("ocr", quorvant::recognizeFiles);
