/*
 * Describes the PDF tools to the rest of the program and routes their runs to the modules that do
 * the work; no PDF is opened or written here. Tools built on PdfFileTool hand one file at a time
 * to process(), which runs a module and keeps the first file it returns, while those on
 * PdfPlainTool pass the whole input on in one call. The usual target is kPdfModule, but merging
 * PDFs alone, organizing pages, PNG and JPEG pages and OCR go to other modules. Mode and parameter
 * ids are plain strings shared by the declarations, previews, tuning tables and modules, so a
 * renamed id has to change in all of them.
 */
#include "tools/pdf/PdfTools.hpp"

#include <algorithm>

#include "base/ModuleNames.hpp"
#include "core/examples/PreviewText.hpp"
#include "core/guide/ParamTune.hpp"
#include "core/module/ToolModules.hpp"
#include "tools/pdf/MergeWork.hpp"
#include "tools/pdf/PageFormats.hpp"

namespace quorvant {

namespace {

using P = ToolParameter;

// Turns a braced list of mode ids into the ModeSet a parameter is declared with, as in
// only({"split"}). The ids have to match those in the same tool's modes; a misspelled one still
// compiles, since they are plain strings.
ModeSet only(std::set<std::string> modes) {
    return modes;
}

// Shared by the tools that take a single password for opening a file, so that their modules find
// it under the same id, "password". PDFSecurity declares its own three secrets instead, under
// other ids.
P password() {
    return P::secret("password", "Password (if locked)");
}

// For the tools that take images beside PDFs: merging, signing with a picture, and OCR of scans.
InputKind pdfAndImages() {
    return InputKind::files({FileType::pdf(), FileType::image()}, true);
}

}  // namespace

// Built on the first call and kept for the rest of the program, so the returned reference stays
// valid. A function-local static also avoids depending on the order in which globals in different
// source files are set up.
const InputKind& pdfType() {
    static const InputKind kind = InputKind::files({FileType::pdf()}, true);
    return kind;
}

// The ids are what the "size" parameter carries to the modules, the titles only what is shown.
// "a4" has to stay in the list: images to PDF, documents to PDF and PDF layout all name it as
// their default.
const std::vector<ToolMode>& paperSizes() {
    static const std::vector<ToolMode> sizes = {
        {"a4", "A4"}, {"letter", "US Letter"}, {"a5", "A5"}, {"a3", "A3"}, {"legal", "Legal"}};
    return sizes;
}

namespace {

// Runs one file through the module `family` and gives back the one file it made. The file is
// wrapped as an input of its own, and the tool passes itself along with the mode and parameters
// unchanged, so defaults have to be filled in by the caller where they matter. Should a module
// return several files, only the first is kept.
Path processInModule(const std::string& family, const Tool& tool, const Path& file,
                     const std::string& mode, const Params& params, const ToolContext& context) {
    ToolResult r =
        ToolModules::perform(family, tool, ToolInput::makeFiles({file}), mode, params, context);
    // The kind is tested first, so files() is asked only of a result that holds files. The empty
    // test guards front() below, which is undefined on an empty list.
    if (r.kind() != ToolResult::Kind::files || r.files().empty())
        throw ToolError::failed("The PDF module returned no file.");
    return r.files().front();
}

}  // namespace

// Matches the family the default process() below calls. A subclass that sends its files elsewhere
// overrides both together, as PDFToImages and PDFOCR do.
std::vector<std::string> PdfFileTool::otherWorkModules() const {
    return {kPdfModule};
}

// The default route for a tool that works file by file: whatever the mode, the file goes to
// kPdfModule, and the module tells the modes apart.
Path PdfFileTool::process(const Path& file, const std::string& mode, const Params& params,
                          const ToolContext& context) const {
    return processInModule(kPdfModule, *this, file, mode, params, context);
}

// Tools that name no module get kPdfModule. PDFPages uses the three-argument constructor directly
// to name another.
PdfPlainTool::PdfPlainTool(ToolDeclaration declaration, bool mergeDefaults)
    : PdfPlainTool(std::move(declaration), mergeDefaults, kPdfModule) {}

// Hands the whole input to the tool's module in one call, which merging, comparing and signing
// need because their files belong together. `mergeDefaults_` decides whether the module sees the
// parameters just as given or completed with the declared defaults.
ToolResult PdfPlainTool::perform(const ToolInput& input, const std::string& mode,
                                 const Params& params, const ToolContext& context) const {
    if (!mergeDefaults_) return ModuleTool::perform(input, mode, params, context);
    // Room for the completed parameters. It is declared in this scope so that it outlives the call
    // below, which may be given a reference into it.
    Params storage;
    return ModuleTool::perform(input, mode, withDefaults(params, storage), context);
}

namespace {

// The sample shows the naming rule of the work itself: the output takes the base name of the first
// input, here intro.pdf, followed by "-merged".
std::string pdfmergePreview(std::string_view, const Params&) {
    return "intro.pdf + chapter.pdf + scan.jpg → intro-merged.pdf";
}

}  // namespace

// The toggle's default, on, agrees with the merging code, where only the text "0" turns bookmarks
// off. Since the defaults are not filled in for this tool, the two have to be kept in step by
// hand: with the default changed to off here alone, a run that leaves "bookmarks" out would still
// add them.
PDFMerge::PDFMerge()
    : PdfPlainTool({.id = PDFMerge::kId,
                    .title = "Merge PDFs",
                    .symbol = "doc.on.doc",
                    .category = ToolCategory::pdf,
                    .summary = "Combine PDFs and images into one PDF, in the order you add them.",
                    .keywords = {"combine", "join", "append", "concatenate", "merge"},
                    .modes = {{"merge", "Merge"}},
                    .parameters = {P::toggle("bookmarks", "Add a bookmark per file", true)},
                    .inputKind = pdfAndImages(),
                    .preview = pdfmergePreview},
                   // Merging reads the given values alone: a missing "bookmarks" keeps them.
                   false) {}

// The second route of perform() below. The first, kPdfModule, is already set by the constructor.
std::vector<std::string> PDFMerge::otherWorkModules() const {
    return {kPdfpagesModule};
}

// Picks the module by the inputs: PDFs alone go to kPdfpagesModule, anything else to the PDF
// family's module, which can also turn images into pages. For example a.pdf + b.pdf takes the
// first route and a.pdf + b.jpg the second. Both routes pass the parameters as given, because this
// tool is built with `mergeDefaults` false, so a missing "bookmarks" reaches either module as
// missing.
ToolResult PDFMerge::perform(const ToolInput& input, const std::string& mode, const Params& params,
                             const ToolContext& context) const {
    const auto& files = input.files();
    // Only the extension is looked at, so no file is opened to choose the route. For an empty
    // input all_of is true, so a run without files takes this branch as well.
    if (std::all_of(files.begin(), files.end(), pdfwork::isPdfByName))
        return ToolModules::perform(kPdfpagesModule, *this, input, mode, params, context);
    return PdfPlainTool::perform(input, mode, params, context);
}

namespace {

// Split makes a folder and interleave takes two inputs, so they have lines of their own. The other
// modes share one pattern and differ only in the suffix: "delete" gives report-trimmed.pdf,
// "rotate" report-rotated.pdf.
std::string pdfpagesPreview(std::string_view mode, const Params&) {
    using namespace preview;
    if (mode == "split") return "report.pdf (10 pages) → report-split/ (one PDF per part)";
    if (mode == "interleave") return "fronts.pdf + backs.pdf → fronts-interleaved.pdf (1, 2, 3…)";
    return "report.pdf → report-" +
           wordFor(mode, {{"extract", "extracted"},
                          {"delete", "trimmed"},
                          {"reorder", "reordered"},
                          {"rotate", "rotated"},
                          {"reverse", "reversed"},
                          {"duplicate", "duplicated"}}) +
           ".pdf";
}

// The key "n" ties this entry to the parameter of the same id in the declaration below.
std::vector<ParamTuning> pdfpagesTuning() {
    using namespace tune;
    return {
        {{"n"},
         [](ParamTune& r) {
             // The slider covers only the useful start of the parameter's range, which goes up to
             // 10000.
             r.slider(1, 50).caption([](double x) -> R {
                 // Division rounded up, since a short last part is still a file: with N at 3, 10 /
                 // 3 is 3.33 and the caption says 4 files. With N above 10 the result is 1. The
                 // lower bound of 1 keeps a value of 0 from dividing by zero.
                 return "A 10-page PDF becomes " + intText(std::ceil(10 / std::max(x, 1.0))) +
                        " files of up to " + F(x, 2) + " pages";
             });
         }},
    };
}

}  // namespace

// "pages" serves five modes and "how" and "n" only split; the password has no mode set, since a
// locked file can turn up in any mode. Angles count clockwise, so the quarter turn to the left is
// stored as "270". The `true` at the end has defaults filled in before the module runs, so a split
// with no "how" is done as "each", one file per page.
PDFPages::PDFPages()
    : PdfPlainTool(
          {.id = PDFPages::kId,
           .title = "Organize pages",
           .symbol = "rectangle.stack",
           .category = ToolCategory::pdf,
           .summary = "Split, extract, delete, reorder, rotate, reverse, duplicate or interleave "
                      "pages.",
           .keywords = {"split", "extract pages", "delete pages", "remove pages", "reorder",
                        "rotate", "reverse", "odd", "even", "duplicate", "interleave", "scans",
                        "every n pages", "page ranges"},
           .modes = {{"split", "Split"},
                     {"extract", "Extract pages"},
                     {"delete", "Delete pages"},
                     {"reorder", "Reorder"},
                     {"rotate", "Rotate"},
                     {"reverse", "Reverse"},
                     {"duplicate", "Duplicate pages"},
                     {"interleave", "Interleave scans"}},
           .parameters =
               {P::choice("how", "Split",
                          {{"each", "Every page"}, {"n", "Every N pages"}, {"ranges", "By ranges"}},
                          "each", only({"split"})),
                P::number("n", "N", 2, 1, 10000, 1, only({"split"})),
                P::text("pages", "Pages", "1-3", "1-3, 5, 8-, odd, even",
                        only({"split", "extract", "delete", "rotate", "duplicate"})),
                P::text("order", "New order", "", "3, 1, 2, 4-", only({"reorder"})),
                P::choice(
                    "angle", "Angle",
                    {{"90", "90\u00b0 right"}, {"180", "180\u00b0"}, {"270", "90\u00b0 left"}},
                    "90", only({"rotate"})),
                P::toggle("backReversed", "Back pages are in reverse order", true,
                          only({"interleave"})),
                password()},
           .inputKind = pdfType(),
           .hints = {{"interleave",
                      "Scanned all fronts, then all backs? Drop both PDFs to merge them into page "
                      "order."},
                     {"extract", "Keeps only the pages you list. Pages: 1-3, 5, 8-, odd, even."}},
           .preview = pdfpagesPreview,
           .tuning = pdfpagesTuning()},
          // Every mode copies, turns or leaves out pages: the module over qpdf alone does them.
          true, kPdfpagesModule) {}

namespace {

// The formats the table offers for PDF pages, each under its choice and title.
std::vector<ToolMode> pageModes() {
    // The mode list follows the image layer's table, so a format newly marked `pdfPages` there
    // appears here without an edit. The mode id is the format's `choice`, one of the two names
    // pdfwork::pageFormat() accepts, which is how process() later gets from the mode back to the
    // format.
    std::vector<ToolMode> modes;
    for (const ImageFormat& f : imgformats::all())
        if (f.pdfPages) modes.push_back({f.choice, f.title});
    return modes;
}

// Twelve pages make twelve files, as each page is written to its own. The extension and resolution
// come from the current mode and "dpi"; the rest is fixed sample text.
std::string pdf2imgPreview(std::string_view mode, const Params& p) {
    using namespace preview;
    return "slides.pdf (12 pages) → slides-pages/ (12 " + upper(mode) + " files at " +
           std::to_string(p.integer("dpi")) + " dpi)";
}

}  // namespace

// The DPI range alone does not bound the size of a bitmap: an A4 page of 595 by 842 points at 1200
// dpi is about 9917 by 14033 pixels. The pixel budget in PageImages.hpp is what limits that, page
// by page.
PDFToImages::PDFToImages()
    : PdfFileTool({.id = PDFToImages::kId,
                   .title = "PDF to images",
                   .symbol = "photo.on.rectangle",
                   .category = ToolCategory::pdf,
                   .summary = "Render pages as PNG, JPEG, HEIC or TIFF at any DPI, or pull out "
                              "embedded images.",
                   .keywords = {"pdf to png", "pdf to jpg", "render", "export pages",
                                "extract images", "thumbnail"},
                   .modes = pageModes(),
                   .parameters = {P::number("dpi", "DPI", 150, 36, 1200, 1),
                                  P::text("pages", "Pages", "all", "all, 1-3, 5"), password()},
                   .inputKind = pdfType(),
                   .preview = pdf2imgPreview}) {}

// Both modules are named because process() chooses between them by mode, which is not known here.
std::vector<std::string> PDFToImages::otherWorkModules() const {
    return {kPdfrenderModule, kPdfModule};
}

// Sends the file to one of two modules according to the format its pages are written in. The split
// has to agree with pdfwork::pageModes(), which divides the same formats between the two modules
// by the same drawnByRenderer() test.
Path PDFToImages::process(const Path& file, const std::string& mode, const Params& params,
                          const ToolContext& context) const {
    // PNG and JPEG pages come from the page renderer's own module, which loads a fraction of the
    // PDF family's libraries; the other types need the image layer.
    const ImageFormat* written = pdfwork::pageFormat(mode);
    // pageFormat() gives null for a mode that is not a page format, so the pointer is tested
    // before it is used. Such a mode counts as not light and goes to kPdfModule.
    const bool light = written && pdfwork::drawnByRenderer(*written);
    return processInModule(light ? kPdfrenderModule : kPdfModule, *this, file, mode, params,
                           context);
}

// Fills in the defaults once for the whole run and then calls process() for each file. Without
// this step a run that gives no "dpi" or "pages" would reach the modules without them, because
// process() passes on what it gets.
ToolResult PDFToImages::perform(const ToolInput& input, const std::string& mode,
                                const Params& params, const ToolContext& context) const {
    // Has to outlive the loop below: `merged` may refer into it, and the lambda captures `merged`
    // by reference.
    Params storage;
    const Params& merged = withDefaults(params, storage);
    // Pages report their share of each file's part of the run.
    return performEachFile(input, context, [&](const Path& file, const ToolContext& each) {
        // `each` is passed on, not the outer context, or the pages of one file would report their
        // progress as if they were the whole run.
        return process(file, mode, merged, each);
    });
}

namespace {

// As with merging, the output is named after the first image; each image becomes a page.
std::string img2pdfPreview(std::string_view, const Params&) {
    return "scan1.jpg + scan2.jpg → scan1-images.pdf (2 pages)";
}

// A page margin in points, shown in millimetres too (images to PDF, layout's added margins).
std::vector<ParamTuning> marginTuning() {
    using namespace tune;
    // Shared by two tools whose "margin" ranges differ, 0 to 200 and 0 to 300 points. Slider and
    // presets have to fit both, and 0 to 144 does.
    return {
        {{"margin"},
         [](ParamTune& r) {
             // Values are in points, 72 to the inch: Wide is one inch, Normal half an inch, Narrow
             // a quarter.
             r.slider(0, 144)
                 .presets({{"None", 0}, {"Narrow", 18}, {"Normal", 36}, {"Wide", 72}})
                 .caption([](double x) -> R {
                     // Points to millimetres by way of inches: 36 / 72 * 25.4 is 12.7 mm.
                     return F(x, 2) + " pt ≈ " + F(x / 72 * 25.4, 1) + " mm on each side";
                 });
         }},
    };
}

}  // namespace

// Paper, orientation and margin belong to "paper" alone, since in "fit" the page takes its size
// from the image. The JPEG quality has no mode set and so applies to both modes.
ImagesToPDF::ImagesToPDF()
    : PdfPlainTool(
          {.id = ImagesToPDF::kId,
           .title = "Images to PDF",
           .symbol = "doc.richtext",
           .category = ToolCategory::pdf,
           .summary = "One PDF from many images. Fit each page to the image, or place on A4 / "
                      "Letter.",
           .keywords = {"jpg to pdf", "png to pdf", "photos to pdf", "scan", "combine images",
                        "heic to pdf"},
           .modes = {{"fit", "Page fits image"}, {"paper", "Paper size"}},
           .parameters =
               {P::choice("size", "Paper", paperSizes(), "a4", only({"paper"})),
                P::choice("orient", "Orientation",
                          {{"auto", "Auto"}, {"portrait", "Portrait"}, {"landscape", "Landscape"}},
                          "auto", only({"paper"})),
                P::number("margin", "Margin (pt)", 24, 0, 200, 1, only({"paper"})),
                P::number("quality", "JPEG quality %", 85, 10, 100, 1)},
           .inputKind = InputKind::files({FileType::image()}, true),
           .preview = img2pdfPreview,
           .tuning = marginTuning()}) {}

namespace {

std::string doc2pdfPreview(std::string_view, const Params&) {
    return "notes.md → notes-pdf.pdf";
}

}  // namespace

// Built on PdfFileTool, so several documents give one PDF each, not a joint one. There is no
// password parameter, as the inputs are not PDFs.
DocumentToPDF::DocumentToPDF()
    : PdfFileTool({.id = DocumentToPDF::kId,
                   .title = "Documents to PDF",
                   .symbol = "doc.badge.arrow.up",
                   .category = ToolCategory::pdf,
                   .summary = "Word (.docx), RTF, ODT, HTML, Markdown and plain text to PDF.",
                   .keywords = {"word to pdf", "docx to pdf", "rtf", "odt", "html to pdf",
                                "markdown to pdf", "text to pdf", "convert"},
                   .modes = {{"convert", "Convert"}},
                   .parameters = {P::choice("size", "Paper", paperSizes(), "a4"),
                                  P::toggle("numbers", "Page numbers", true)},
                   .inputKind = InputKind::files(
                       [] {
                           // The .docx and ODT files named in the summary have no entry of their
                           // own in this list. Text, RTF and HTML do not describe them, so item()
                           // should not be dropped as redundant.
                           return std::vector<FileType>{FileType::text(),
                                                        FileType::mime("text/rtf"),
                                                        FileType::html(), FileType::item()};
                       },
                       true),
                   .preview = doc2pdfPreview}) {}

namespace {

// The sizes are fixed sample figures, not worked out from a file. What the two lines are there to
// tell is the real difference between the modes: whether the text survives as text.
std::string pdfcompressPreview(std::string_view mode, const Params&) {
    if (mode == "strong")
        return "scan.pdf (48 MB) → scan-compressed.pdf (≈ 4 MB, text becomes images)";
    return "report.pdf (12 MB) → report-compressed.pdf (≈ 5 MB, text stays selectable)";
}

}  // namespace

// DPI and quality apply only to "strong", which draws whole pages as images. "balanced" offers no
// setting but the password, so its level of compression is not chosen here.
PDFCompress::PDFCompress()
    : PdfFileTool(
          {.id = PDFCompress::kId,
           .title = "Compress PDF",
           .symbol = "arrow.down.doc",
           .category = ToolCategory::pdf,
           .summary = "Shrink PDFs by re-encoding images. Keep text, or rasterize "
                      "everything for scans.",
           .keywords = {"reduce size", "smaller pdf", "optimize", "shrink", "email size", "mb"},
           .modes = {{"balanced", "Balanced"}, {"strong", "Strong (rasterize)"}},
           .parameters = {P::number("dpi", "Image DPI", 120, 50, 300, 1, only({"strong"})),
                          P::number("quality", "JPEG quality %", 60, 10, 95, 1, only({"strong"})),
                          password()},
           .inputKind = pdfType(),
           .hints = {{"balanced", "Recompresses images only. Text stays sharp and selectable."},
                     {"strong",
                      "Turns each page into an image. Much smaller, text no longer selectable."}},
           .preview = pdfcompressPreview,
           .previewsResult = true}) {}

namespace {

// "restrict" is the case left over after the two tests, so a mode added later would show its text
// until it gets a line of its own.
std::string pdfsecurePreview(std::string_view mode, const Params&) {
    if (mode == "unlock") return "locked.pdf → locked-unlocked.pdf (no password)";
    if (mode == "protect") return "contract.pdf → contract-protected.pdf";
    return "contract.pdf → contract-restricted.pdf";
}

}  // namespace

// The three secrets are told apart by id: "user" opens the protected file, "owner" goes with the
// permissions, and "current" is the password the input already has, offered in every mode because
// any input may be locked. With the toggles left alone, printing is allowed while copying and
// editing are not. The ids differ from the "password" of the other tools, so code reading that id
// finds nothing here.
PDFSecurity::PDFSecurity()
    : PdfPlainTool(
          {.id = PDFSecurity::kId,
           .title = "Protect or unlock PDF",
           .symbol = "lock.doc",
           .category = ToolCategory::pdf,
           .summary = "Add a password (AES), remove a known password, or restrict printing and "
                      "copying.",
           .keywords = {"password", "encrypt", "protect", "unlock", "decrypt", "remove password",
                        "permissions", "restrict"},
           .modes = {{"protect", "Protect"}, {"unlock", "Unlock"}, {"restrict", "Restrict"}},
           .parameters = {P::secret("user", "Open password", only({"protect"})),
                          P::secret("owner", "Owner password", only({"protect", "restrict"})),
                          P::secret("current", "Current password"),
                          P::toggle("print", "Allow printing", true, only({"protect", "restrict"})),
                          P::toggle("copy", "Allow copying", false, only({"protect", "restrict"})),
                          P::toggle("edit", "Allow editing", false, only({"protect", "restrict"}))},
           .inputKind = pdfType(),
           .hints = {{"restrict",
                      "Anyone can open it, but printing, copying or editing is blocked."}},
           .preview = pdfsecurePreview}) {}

namespace {

// Follows the values typed so far where a mode prints text: the stamp itself for page numbers,
// Bates numbers and watermarks. Header and footer and the date stamp fall through to a plain file
// name.
std::string pdfstampPreview(std::string_view mode, const Params& p) {
    using namespace preview;
    // A std::string copy, because the `+` in the last line does not join a string_view to text.
    const std::string m(mode);
    if (mode == "numbers") {
        // Fills the placeholders as for page 3 of 12, so the default "Page {n} of {total}" is
        // shown as "Page 3 of 12". A format without placeholders comes out unchanged.
        std::string stamp = replaceAll(replaceAll(p["format"], "{n}", "3"), "{total}", "12");
        return "report.pdf → each page gets “" + stamp + "”";
    }
    if (mode == "bates") {
        // A negative start is raised to 0, the lowest value the parameter allows, and the digits
        // are held to the declared 1 to 12. With the defaults, prefix ABC, start 1 and 6 digits,
        // the sample reads ABC000001.
        long long start = std::max<long long>(p.integer("start"), 0);
        long long digits = bounded(p, "digits", 1, 12);
        return "exhibits.pdf → pages stamped " + p["prefix"] + guidenum::zeroPadded(start, digits) +
               ", …";
    }
    if (mode == "watermark") return "draft.pdf → “" + p["text"] + "” across every page";
    // The mode id doubles as the suffix, giving report-headerfooter.pdf and report-date.pdf.
    return "report.pdf → report-" + m + ".pdf";
}

// Four of the stamp's parameters get presets, captions or limits here, each matched by its id.
// Presets and sliders have to stay inside the ranges declared below: angle -90 to 90, size 5 to
// 200.
std::vector<ParamTuning> pdfstampTuning() {
    using namespace tune;
    return {
        {{"angle"},
         [](ParamTune& r) {
             r.presets({{"Flat", 0}, {"Diagonal", 45}, {"Up", -45}});
         }},
        {{"size"},
         [](ParamTune& r) {
             // The slider stops at 96 although sizes up to 200 are accepted, which leaves finer
             // steps for common sizes.
             r.unit("pt")
                 .slider(5, 96)
                 .presets({{"Small", 9}, {"Normal", 12}, {"Large", 24}, {"Huge", 72}})
                 .caption([](double x) -> R {
                     // One point is 25.4 / 72, or about 0.3528 mm, so 12 points come to about 4.2
                     // mm.
                     return F(x, 2) + " pt — about " + F(x * 0.3528, 1) + " mm tall";
                 });
         }},
        {{"start"}, [](ParamTune& r) { r.noSlider(); }},
        {{"digits"},
         [](ParamTune& r) {
             // The limits are copied out now and captured by value. `r` is a reference that
             // belongs to this call, while the caption may run later, when it could no longer be
             // read.
             const double lo = r.lo;
             const double hi = r.hi;
             r.caption([lo, hi](double x) -> R {
                 // The value is first held to the parameter's own limits, then turned into an
                 // integer from 0 to 64.
                 long long digits = clampedInt(within(x, lo, hi), 0, 64);
                 // Builds the number 1 padded to the chosen width: 6 digits give five zeros and a
                 // 1, so "ABC000001". The lower bound of 0 matters because the count is cast to an
                 // unsigned size, where -1 would become a huge length. "ABC" is fixed text equal
                 // to the default prefix; it does not follow a prefix the user has typed.
                 return "e.g. ABC" +
                        std::string(static_cast<std::size_t>(std::max(digits - 1, 0LL)), '0') + "1";
             });
         }},
    };
}

}  // namespace

// Five modes share one parameter list, and the mode sets decide which apply: "pos" serves the
// three modes that put one short text in a corner or at the center, while header and footer place
// theirs by the bars. The default footer "| {n} |" leaves the left and right parts empty and puts
// the page number in the center. Font size and password have no mode set and apply throughout.
PDFStamp::PDFStamp()
    : PdfFileTool(
          {.id = PDFStamp::kId,
           .title = "Stamp PDF",
           .symbol = "number.circle",
           .category = ToolCategory::pdf,
           .summary = "Watermarks, page numbers, headers and footers, Bates numbers and date "
                      "stamps.",
           .keywords = {"watermark", "page numbers", "header", "footer", "bates", "date stamp",
                        "confidential", "draft", "number pages"},
           .modes = {{"watermark", "Watermark"},
                     {"numbers", "Page numbers"},
                     {"headerfooter", "Header and footer"},
                     {"bates", "Bates numbering"},
                     {"date", "Date stamp"}},
           .parameters = {P::text("text", "Text", "CONFIDENTIAL", "", only({"watermark"})),
                          P::number("opacity", "Opacity %", 15, 3, 100, 1, only({"watermark"})),
                          P::number("angle", "Angle", 45, -90, 90, 1, only({"watermark"})),
                          P::text("format", "Format", "Page {n} of {total}", "{n} and {total}",
                                  only({"numbers"})),
                          P::choice("pos", "Position",
                                    {{"bc", "Bottom center"},
                                     {"br", "Bottom right"},
                                     {"bl", "Bottom left"},
                                     {"tc", "Top center"},
                                     {"tr", "Top right"},
                                     {"tl", "Top left"}},
                                    "bc", only({"numbers", "bates", "date"})),
                          P::number("start", "Start at", 1, 0, 10000000, 1,
                                    only({"numbers", "bates"})),
                          P::text("header", "Header", "", "Left | Center | Right",
                                  only({"headerfooter"})),
                          P::text("footer", "Footer", "| {n} |", "Left | Center | Right",
                                  only({"headerfooter"})),
                          P::text("prefix", "Prefix", "ABC", "", only({"bates"})),
                          P::number("digits", "Digits", 6, 1, 12, 1, only({"bates"})),
                          P::text("dateFormat", "Date format", "yyyy-MM-dd", "", only({"date"})),
                          P::number("size", "Font size", 10, 5, 200, 1), password()},
           .inputKind = pdfType(),
           .hints =
               {{"bates",
                 "Legal numbering: a prefix plus a running number on every page across files."}},
           .preview = pdfstampPreview,
           .tuning = pdfstampTuning(),
           .previewsResult = true}) {}

namespace {

// Works out a sample for N-up from the chosen number of slides; the booklet has fixed text, and
// the remaining modes show a file name made from the mode id, such as report-autocrop.pdf.
std::string pdflayoutPreview(std::string_view mode, const Params& p) {
    const std::string m(mode);
    if (mode == "nup") {
        long long per = p.integer("per");
        // A missing or unreadable number may not give a usable divisor, so anything below 2 counts
        // as 1 and the division below cannot be by zero.
        long long n = per >= 2 ? per : 1;
        // Division rounded up, since a partly filled sheet is still a sheet: 4 per sheet gives 3
        // sheets, and 9 gives 12 / 9 = 1 with 3 left over, so 2.
        long long sheets = 12 / n + (12 % n != 0 ? 1 : 0);
        return "slides.pdf (12 pages) → " + std::to_string(sheets) + " sheets, " + p["per"] +
               " slides each";
    }
    if (mode == "booklet")
        return "zine.pdf → pages reordered so a folded double-sided print reads in order";
    return "report.pdf → report-" + m + ".pdf";
}

}  // namespace

// "size" is the target sheet for the three modes that lay pages out on a chosen paper, "margin"
// belongs to "margins" alone, and "autocrop" has no setting but the password. The margin caption
// and presets are those of images to PDF, found through the shared id "margin".
PDFLayout::PDFLayout()
    : PdfFileTool(
          {.id = PDFLayout::kId,
           .title = "PDF layout",
           .symbol = "square.grid.3x2",
           .category = ToolCategory::pdf,
           .summary = "N-up, booklet imposition, resize to A4 / Letter, add margins, or crop "
                      "white space.",
           .keywords = {"n-up", "2 up", "4 up", "booklet", "imposition", "resize pages", "a4",
                        "letter", "margins", "crop", "white space", "trim"},
           .modes = {{"nup", "N-up"},
                     {"booklet", "Booklet"},
                     {"resize", "Resize pages"},
                     {"margins", "Add margins"},
                     {"autocrop", "Crop white space"}},
           .parameters =
               {P::choice("per", "Pages per sheet",
                          {{"2", "2"}, {"4", "4"}, {"6", "6"}, {"9", "9"}}, "2", only({"nup"})),
                P::choice("size", "Paper", paperSizes(), "a4", only({"nup", "booklet", "resize"})),
                P::number("margin", "Margin (pt)", 36, 0, 300, 1, only({"margins"})), password()},
           .inputKind = pdfType(),
           .hints = {{"nup", "Several pages on one sheet, to save paper."},
                     {"booklet", "Print double-sided, fold in half, and the pages read in order."},
                     {"autocrop", "Removes empty margins around page content."}},
           .preview = pdflayoutPreview,
           .tuning = marginTuning(),
           .previewsResult = true}) {}

namespace {

// The page is inserted as text, not as a number, because the parameter also takes the word "last".
std::string pdfsignPreview(std::string_view, const Params& p) {
    return "contract.pdf → contract-signed.pdf (signature on page " + p["page"] + ")";
}

std::vector<ParamTuning> pdfsignTuning() {
    using namespace tune;
    return {
        {{"width"},
         [](ParamTune& r) {
             // Points to centimetres, 72 points being 2.54 cm: a width of 144 reads as 5.1 cm
             // after rounding.
             r.caption([](double x) -> R {
                 return F(x, 2) + " pt ≈ " + F(x / 72 * 2.54, 1) + " cm wide";
             });
         }},
    };
}

}  // namespace

// The signature picture arrives as one more input beside the PDF, which is why images are accepted
// and why the tool is a PdfPlainTool: handled file by file, the picture and the PDF would never
// reach the module together. The name is asked for only in "typed"; date, page, position and width
// apply to both modes.
PDFSign::PDFSign()
    : PdfPlainTool(
          {.id = PDFSign::kId,
           .title = "Sign PDF",
           .symbol = "signature",
           .category = ToolCategory::pdf,
           .summary = "Place a typed signature, or a signature image you add alongside the PDF.",
           .keywords = {"signature", "sign", "e-sign", "initials", "fill and sign"},
           .modes = {{"typed", "Typed"}, {"image", "Signature image"}},
           .parameters =
               {P::text("name", "Name", "Alex Morgan", "", only({"typed"})),
                P::toggle("date", "Add date", true),
                P::text("page", "Page", "last", "last or a number"),
                P::choice("pos", "Position",
                          {{"br", "Bottom right"}, {"bl", "Bottom left"}, {"bc", "Bottom center"}},
                          "br"),
                P::number("width", "Width (pt)", 180, 40, 500, 1)},
           .inputKind = pdfAndImages(),
           .preview = pdfsignPreview,
           .tuning = pdfsignTuning()}) {}

namespace {

std::string pdfocrPreview(std::string_view, const Params&) {
    return "scan.pdf (images only) → scan-searchable.pdf (Ctrl+F and copy work)";
}

}  // namespace

// PDFs and images come in through the same list, and process() below treats them alike, leaving
// the difference to the module. The DPI is capped at 400, well under the 1200 of PDF to images.
PDFOCR::PDFOCR()
    : PdfFileTool(
          {.id = PDFOCR::kId,
           .title = "Make PDF searchable",
           .symbol = "text.viewfinder",
           .category = ToolCategory::pdf,
           .summary = "OCR scanned PDFs and images on-device, adding an invisible, "
                      "selectable text layer.",
           .keywords = {"ocr", "scan", "searchable", "text recognition", "scanned pdf",
                        "copy text"},
           .modes = {{"accurate", "Accurate"}, {"fast", "Fast"}},
           .parameters = {P::number("dpi", "Scan DPI", 200, 72, 400, 1),
                          P::text("langs", "Languages", "en-US", "en-US, de-DE, fr-FR\u2026")},
           .inputKind = pdfAndImages(),
           .hints = {{"fast", "Quicker, slightly less accurate on small or messy text."}},
           .preview = pdfocrPreview}) {}

// Replaces the base class's kPdfModule, which this tool's process() does not call.
std::vector<std::string> PDFOCR::otherWorkModules() const {
    return {kIntelligenceModule};
}

// Takes the same steps as processInModule(), with kIntelligenceModule as the family. A change to
// how results are checked or picked there does not reach this copy, so the two have to be edited
// together.
Path PDFOCR::process(const Path& file, const std::string& mode, const Params& params,
                     const ToolContext& context) const {
    ToolResult r = ToolModules::perform(kIntelligenceModule, *this, ToolInput::makeFiles({file}),
                                        mode, params, context);
    // As in processInModule(), the kind is tested before the list is read, and an empty list is
    // refused before front().
    if (r.kind() != ToolResult::Kind::files || r.files().empty())
        throw ToolError::failed("The PDF module returned no file.");
    return r.files().front();
}

namespace {

std::string pdfredactPreview(std::string_view, const Params&) {
    return "contract.pdf → contract-redacted.pdf (matches blacked out, hidden text removed)";
}

}  // namespace

// The search text and "case" belong to "terms"; "pii" looks for its own kinds of text and asks for
// none. Flatten DPI applies to both modes because affected pages become images: at 200 dpi a page
// 595 points wide is about 1653 pixels across. A higher value keeps the rest of the page sharper
// but makes a larger bitmap.
PDFRedact::PDFRedact()
    : PdfFileTool(
          {.id = PDFRedact::kId,
           .title = "Redact PDF",
           .symbol = "eye.slash",
           .category = ToolCategory::pdf,
           .summary = "Black out words, emails and numbers. Affected pages are flattened so the "
                      "text is truly gone.",
           .keywords = {"redact", "black out", "censor", "remove text", "privacy", "pii", "legal"},
           .modes = {{"terms", "Words and phrases"}, {"pii", "Emails, phones, card numbers"}},
           .parameters = {P::text("terms", "Find", "",
                                  "Comma-separated: Alex Morgan, Northwind Ltd, 555-1234",
                                  only({"terms"})),
                          P::toggle("case", "Match case", false, only({"terms"})),
                          P::number("dpi", "Flatten DPI", 200, 100, 400, 1), password()},
           .inputKind = pdfType(),
           .preview = pdfredactPreview}) {}

namespace {

// The two modes end in different kinds of result: "visual" in a new PDF named after the first
// input, text comparison in lines to read.
std::string pdfcomparePreview(std::string_view mode, const Params&) {
    if (mode == "visual") return "v1.pdf + v2.pdf → v1-compare.pdf (differences in red)";
    return "v1.pdf + v2.pdf → added and removed lines, page by page";
}

}  // namespace

// Both PDFs have to reach the module in one call to be compared, so this is a PdfPlainTool. The
// order of the files counts, as the first is the one the visual result is named after.
PDFCompare::PDFCompare()
    : PdfPlainTool({.id = PDFCompare::kId,
                    .title = "Compare PDFs",
                    .symbol = "doc.on.clipboard",
                    .category = ToolCategory::pdf,
                    .summary = "Text differences between two PDFs, or a visual overlay of changed "
                               "pixels.",
                    .keywords = {"diff", "compare", "changes", "versions", "redline", "overlay"},
                    .modes = {{"text", "Text"}, {"visual", "Visual overlay"}},
                    .inputKind = InputKind::files({FileType::pdf()}, true),
                    .preview = pdfcomparePreview}) {}

namespace {

// The suffix tells the outcomes apart: "-clean" after removing metadata, "-edited" after changing
// it.
std::string pdfmetaPreview(std::string_view mode, const Params&) {
    if (mode == "strip") return "report.pdf → report-clean.pdf (no author, app or dates)";
    return "report.pdf → report-edited.pdf with your title, author and keywords";
}

}  // namespace

// The four text fields apply to "edit" only, so "strip" is left with the password alone. They
// start out empty and are not filled from the file's present values by this declaration.
PDFMetadataTool::PDFMetadataTool()
    : PdfFileTool(
          {.id = PDFMetadataTool::kId,
           .title = "PDF metadata",
           .symbol = "info.circle",
           .category = ToolCategory::pdf,
           .summary = "Edit title, author, subject and keywords, or remove all metadata.",
           .keywords = {"title", "author", "properties", "remove metadata", "strip", "privacy",
                        "producer"},
           .modes = {{"edit", "Edit"}, {"strip", "Remove all"}},
           .parameters = {P::text("title", "Title", "", "", only({"edit"})),
                          P::text("author", "Author", "", "", only({"edit"})),
                          P::text("subject", "Subject", "", "", only({"edit"})),
                          P::text("keywords", "Keywords", "", "", only({"edit"})), password()},
           .inputKind = pdfType(),
           .preview = pdfmetaPreview}) {}

namespace {

// "text" and "markdown" share the last line; only "info" reports on the document instead of giving
// its text.
std::string pdfinfoPreview(std::string_view mode, const Params&) {
    if (mode == "info") return "report.pdf → pages, size, fonts, encryption, metadata";
    return "report.pdf → all text, ready to copy";
}

}  // namespace

// The one parameter is the password, with no mode set, since a locked file has to be opened before
// its text or its properties can be read.
PDFInfo::PDFInfo()
    : PdfPlainTool(
          {.id = PDFInfo::kId,
           .title = "PDF text and info",
           .symbol = "doc.text.magnifyingglass",
           .category = ToolCategory::pdf,
           .summary = "Extract text, count words, list fonts, page sizes, metadata and structure.",
           .keywords = {"pdf to text", "extract text", "word count", "fonts", "page size",
                        "inspector", "metadata", "version", "page count"},
           .modes = {{"text", "Extract text"},
                     {"info", "Inspect"},
                     {"markdown", "Text as Markdown"}},
           .parameters = {password()},
           .inputKind = InputKind::files({FileType::pdf()}, false),
           .preview = pdfinfoPreview}) {}

}  // namespace quorvant
