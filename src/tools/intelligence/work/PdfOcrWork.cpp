// Searchable PDFs (the PDF family's "pdfocr"): each page of a scan, or a photographed page, is
// rendered in colour, read by the ocr layer (a few pages side by side) and added by its PDF writer
// one page at a time, in order, into
// a temporary file in the output folder that gets the output's free name only when every page is
// done. A failed or cancelled file leaves nothing behind.
#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>

#include "base/Temporary.hpp"
#include "base/WriteFailure.hpp"
#include "core/module/ModuleWork.hpp"
#include "core/tool/OutputNaming.hpp"
#include "platform/ocr/Ocr.hpp"
#include "platform/pdf/Pdf.hpp"
#include "platform/pdf/PdfEdit.hpp"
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
    TemporaryPdf temp(folder);
    ocr::PdfWriter writer(temp.path(), file.stem().string(), false);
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
        {.dpi = dpi, .colour = true}, [&](double done) { context.report(done); });
    context.checkCancelled();
    writer.finish();
    // The searchable copy of a protected PDF is as protected: the pictures of its pages are as
    // private as its text, and its owner's restrictions hold for them.
    if (ocrpages::isPdf(file))
        pdfProtectLike(PdfDocument::open(file, ""), temp.path(),
                       OutputNaming::url(file, "searchable", "pdf", folder).filename().string());
    context.checkCancelled();
    Path written = OutputNaming::placeNew(temp.path(), file, "searchable", "pdf", folder);
    temp.placed();
    return ToolResult::makeFiles({written});
}

}  // namespace

}  // namespace quorvant

QUORVANT_MODULE_WORK("pdfocr", quorvant::makeSearchable);
