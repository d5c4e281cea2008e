// Searchable PDFs (the PDF family's "pdfocr"): each page of a scan, or a photographed page, is
// rendered, read by the ocr layer (a few pages side by side) and added by its PDF writer one page
// at a time, in order, into a temporary file in the output folder that gets the output's free name
// only when every page is done. A failed or cancelled file leaves nothing behind.
//
// A PDF stays the document it was: the writer makes a page of invisible text for each of its
// pages, and each is laid over its own page, which keeps its content, bookmarks, names, labels,
// links, form fields and protection. What a page already holds as text is not read again.
// Pictures become a new document of their pictures, each with its text over it.
#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <optional>

#include "base/Temporary.hpp"
#include "base/WriteFailure.hpp"
#include "core/module/ModuleWork.hpp"
#include "core/tool/OutputNaming.hpp"
#include "platform/ocr/Ocr.hpp"
#include "platform/pdf/Pdf.hpp"
#include "tools/intelligence/IntelligenceTools.hpp"
#include "tools/intelligence/OcrPages.hpp"
#include "tools/intelligence/OcrReader.hpp"

namespace quorvant {

namespace {

constexpr double kMinDpi = 72;
constexpr double kMaxDpi = 600;
// "Fast" reads at half the chosen resolution, but never below what keeps small print legible.
constexpr int kFastFloorDpi = 150;
// A picture is placed as if scanned at this resolution: 2000 pixels make 720 points.
constexpr int kImageDpi = 200;

int renderDpi(const Params& params, bool fast) {
    const double asked = params.number("dpi");
    if (!(asked >= kMinDpi && asked <= kMaxDpi))
        throw ToolError::invalidInput("Scan DPI must be between 72 and 600.");
    const int dpi = static_cast<int>(std::lround(asked));
    return fast ? std::min(dpi, std::max(kFastFloorDpi, dpi / 2)) : dpi;
}

// A temporary ".pdf" name in the output folder, removed unless it was placed.
class TemporaryPdf {
  public:
    explicit TemporaryPdf(const Path& folder) {
        std::string name = temporary::pattern(folder, ".pdf");
        const int fd = ::mkostemps(name.data(), 4, O_CLOEXEC);
        if (fd < 0) throw ToolError::failed(withReason("Can\u2019t create PDF.", errno));
        ::fchmod(fd, 0644);
        ::close(fd);
        path_ = name;
    }
    ~TemporaryPdf() {
        if (!placed_) ::unlink(path_.c_str());
    }
    TemporaryPdf(const TemporaryPdf&) = delete;
    TemporaryPdf& operator=(const TemporaryPdf&) = delete;
    const Path& path() const { return path_; }
    void placed() { placed_ = true; }

  private:
    Path path_;
    bool placed_ = false;
};

ToolResult makeSearchable(const ToolInput& input, const std::string& mode, const Params& params,
                          const ToolContext& context) {
    if (input.kind() != ToolInput::Kind::files || input.files().size() != 1)
        throw ToolError::invalidInput("Add one PDF or image.");
    const Path& file = input.files().front();
    const bool fast = mode == "fast";
    const int dpi = renderDpi(params, fast);
    // Languages are checked before any page is rendered or any file begun.
    OcrReader reader(OCRTool::languageCodes(params["langs"]), !fast);
    const Path folder = OutputNaming::folderFor(file, context.outputDirectory);
    const bool pdf = ocrpages::isPdf(file);
    // A locked file fails here, before any page is read.
    std::optional<PdfDocument> document;
    if (pdf) document = PdfDocument::open(file, "");
    TemporaryPdf temp(folder);
    // A PDF's text layers are written apart, then laid over its pages into `temp`.
    std::optional<TemporaryPdf> textPages;
    if (pdf) textPages.emplace(folder);
    ocr::PdfWriter writer(pdf ? textPages->path() : temp.path(), file.stem().string(), pdf);
    const auto check = [&] { context.checkCancelled(); };
    // Every page is read in the languages of the first (detected on it when left open), the
    // pages after it side by side.
    ocrpages::forEachBatch(
        file, context, [&] { return reader.batchSize(); },
        [&](std::vector<ocr::Bitmap>&& pages, int pageDpi) {
            const int shownDpi = pageDpi > 0 ? pageDpi : kImageDpi;
            reader.languages(pages.front(), shownDpi);
            const std::vector<std::string> layers = reader.textLayers(pages, shownDpi, check);
            for (std::size_t i = 0; i < pages.size(); ++i)
                writer.addPage(pages[i], shownDpi, layers[i]);
        },
        {.dpi = dpi, .colour = !pdf, .blankText = pdf}, [&](double done) { context.report(done); });
    context.checkCancelled();
    writer.finish();
    context.checkCancelled();
    if (pdf)
        pdfLayPages(*document, textPages->path(), temp.path(),
                    OutputNaming::url(file, "searchable", "pdf", folder).filename().string(),
                    check);
    Path written = OutputNaming::placeNew(temp.path(), file, "searchable", "pdf", folder);
    temp.placed();
    return ToolResult::makeFiles({written});
}

}  // namespace

}  // namespace quorvant

QUORVANT_MODULE_WORK("pdfocr", {"accurate", quorvant::makeSearchable},
                     {"fast", quorvant::makeSearchable});
