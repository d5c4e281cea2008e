/*
 * Declares four tools as data, from title and keywords to modes, parameters and accepted inputs,
 * while their work runs in loaded modules. Each constructor hands its declaration to ExtraTool,
 * which ties the tool to the extras module. A run then passes through ExtraTool::perform, where
 * the declared defaults are merged in, and on to ModuleTool. The font tool leaves this path for
 * one mode, which it sends to the font list module. Mode ids and parameter names link a
 * declaration to its work, as "installed" and "filter" do, so both sides have to change together.
 */
#include "tools/extras/ExtraTools.hpp"

#include "base/ModuleNames.hpp"
#include "core/guide/ParamTune.hpp"
#include "core/module/ToolModules.hpp"

namespace quorvant {

namespace {

using Modes = std::set<std::string>;

// The platform's type for an extension as a kind of data; nothing when it knows none.
std::optional<FileType> dataType(std::string_view extension) {
    auto t = FileType::fromExtension(extension);
    if (t && t->conformsTo(FileType::data())) return t;
    return std::nullopt;
}

// The declaration is given this function rather than a finished list. An extension without a data
// type is left out silently, so the list can be shorter than the extensions below and can differ
// between systems.
std::vector<FileType> officeTypes() {
    std::vector<FileType> types;
    for (const char* e : {"pptx", "ppt", "key", "xlsx", "xls", "numbers", "pages", "docx", "doc",
                          "odp", "ods", "odt", "odg"})
        if (auto t = dataType(e)) types.push_back(*t);
    return types;
}

}  // namespace

// Every tool built on this class is bound to the extras module. Work that lives in another module
// needs its own perform, as in FontTool.
ExtraTool::ExtraTool(ToolDeclaration declaration)
    : ModuleTool(kExtrasModule, std::move(declaration)) {}

ToolResult ExtraTool::perform(const ToolInput& input, const std::string& mode, const Params& params,
                              const ToolContext& context) const {
    // Declared in this scope so that whatever withDefaults keeps in it lasts until the call below
    // has returned.
    Params storage;
    return ModuleTool::perform(input, mode, withDefaults(params, storage), context);
}

namespace {

std::string office2pdfPreview(std::string_view, const Params&) {
    return "deck.pptx → deck-pdf.pdf";
}

}  // namespace

// Live running is off: a conversion starts LibreOffice and may last up to the converter's limit of
// 120 seconds.
OfficeToPDF::OfficeToPDF()
    : ExtraTool({.id = OfficeToPDF::kId,
                 .title = "Slides and sheets to PDF",
                 .symbol = "doc.badge.arrow.up",
                 .category = ToolCategory::pdf,
                 .summary = "PowerPoint, Keynote, Excel, Numbers and Pages to PDF, using "
                            "LibreOffice if installed. Nothing leaves your computer.",
                 .keywords = {"pptx to pdf", "powerpoint to pdf", "keynote to pdf", "xlsx to pdf",
                              "excel to pdf", "numbers to pdf", "pages to pdf", "slides"},
                 .modes = {{"convert", "Convert"}},
                 .inputKind = InputKind::files(officeTypes, true),
                 .runsLive = false,
                 .preview = office2pdfPreview}) {}

namespace {

// Any mode other than png and datauri gets the minify line. The width is read only for png, the
// one mode it is declared for: 512 gives "logo.svg → logo-512px.png".
std::string svgPreview(std::string_view mode, const Params& p) {
    if (mode == "png") return "logo.svg → logo-" + std::to_string(p.integer("width")) + "px.png";
    if (mode == "datauri") return "icon.svg → data:image/svg+xml,…";
    return "logo.svg (14 KB) → logo-min.svg (≈ 6 KB)";
}

// The key has to match the parameter name declared in SVGTool. The slider covers 16 to 4096, a
// narrower span than the declared 8 to 8192, and the four presets lie within both.
std::vector<ParamTuning> svgTuning() {
    using namespace tune;
    return {
        {{"width"},
         [](ParamTune& r) {
             r.unit("px").slider(16, 4096).presets(
                 {{"256", 256}, {"512", 512}, {"1024", 1024}, {"2048", 2048}});
         }},
    };
}

}  // namespace

// Where the platform has no data type for the svg extension, the general XML type stands in, so
// the list of accepted types is never empty.
SVGTool::SVGTool()
    : ExtraTool(
          {.id = SVGTool::kId,
           .title = "SVG tools",
           .symbol = "scribble.variable",
           .category = ToolCategory::design,
           .summary = "Minify SVG, render to PNG at any size, or make a CSS data URI.",
           .keywords = {"svg", "optimize svg", "minify svg", "svg to png", "data uri", "icon",
                        "vector"},
           .modes = {{"minify", "Minify"}, {"png", "To PNG"}, {"datauri", "Data URI"}},
           .parameters = {ToolParameter::number("width", "PNG width", 1024, 8, 8192, 1,
                                                Modes{"png"})},
           .inputKind = InputKind::files(
               [] { return std::vector<FileType>{dataType("svg").value_or(FileType::xml())}; },
               true),
           .preview = svgPreview,
           .tuning = svgTuning()}) {}

namespace {

std::string fontsPreview(std::string_view mode, const Params&) {
    if (mode == "preview") return "Nunito.ttf → Nunito-preview.png";
    return "Nunito.ttf → family, styles, glyph count, license";
}

}  // namespace

// Each parameter belongs to one mode: the sample text to preview, the filter to installed. The id
// "installed" is also compared in takesNoInput and perform and registered by the font list module,
// so all of these must stay equal. The filter's empty default keeps every family whose name does
// not start with a dot.
FontTool::FontTool()
    : ExtraTool({.id = FontTool::kId,
                 .title = "Font tools",
                 .symbol = "textformat.size",
                 .category = ToolCategory::design,
                 .summary =
                     "Inspect a font file (names, weights, glyphs, features), preview text in "
                     "it, or list installed families.",
                 .keywords = {"font", "typeface", "otf", "ttf", "woff", "font info", "glyphs",
                              "preview font", "installed fonts", "font list"},
                 .modes = {{"info", "Inspect file"},
                           {"preview", "Preview image"},
                           {"installed", "Installed families"}},
                 .parameters = {ToolParameter::text(
                                    "sample", "Sample text",
                                    "The quick brown fox jumps over the lazy dog 0123456789", "",
                                    Modes{"preview"}),
                                ToolParameter::text("filter", "Filter", "", "name contains\u2026",
                                                    Modes{"installed"})},
                 .inputKind = InputKind::files(
                     [] {
                         // The general font type replaces either extension the platform does not
                         // know, so there are three entries, possibly with repeats.
                         return std::vector<FileType>{FileType::font(),
                                                      dataType("otf").value_or(FileType::font()),
                                                      dataType("ttf").value_or(FileType::font())};
                     },
                     true),
                 .runsLive = false,
                 .preview = fontsPreview}) {}

// Has to name each module that perform uses besides the extras module, so a new branch there needs
// an entry here.
std::vector<std::string> FontTool::otherWorkModules() const {
    return {kFontlistModule};
}

ToolResult FontTool::perform(const ToolInput& input, const std::string& mode, const Params& params,
                             const ToolContext& context) const {
    // Inspecting and previewing take the common path, which merges the defaults itself.
    if (mode != "installed") return ExtraTool::perform(input, mode, params, context);
    // This branch bypasses ExtraTool::perform, so the defaults are merged here; otherwise the
    // listing would not see the declared filter default.
    Params storage;
    return ToolModules::perform(kFontlistModule, *this, input, mode, withDefaults(params, storage),
                                context);
}

// Each mode id is a width and height in pixels: "1080x1350" is 4:5 because 1080 / 1350 = 0.8. The
// last three share the width 1200 and differ only in height. The defaults "light" and "left" must
// remain ids of their choices.
SocialCard::SocialCard()
    : ExtraTool(
          {.id = SocialCard::kId,
           .title = "Social image maker",
           .symbol = "rectangle.on.rectangle",
           .category = ToolCategory::social,
           .summary = "Turn a quote, tip or announcement into a clean image sized for Instagram, "
                      "X, LinkedIn, stories or Open Graph.",
           .keywords = {"quote image", "quote card", "instagram post", "og image", "open graph",
                        "twitter card", "linkedin post", "story", "announcement"},
           .modes = {{"1080x1080", "Square 1:1"},
                     {"1080x1350", "Portrait 4:5"},
                     {"1080x1920", "Story 9:16"},
                     {"1200x675", "X / Twitter"},
                     {"1200x627", "LinkedIn"},
                     {"1200x630", "Open Graph"}},
           .parameters = {ToolParameter::text("author", "Byline", "", "\u2014 name or @handle"),
                          ToolParameter::choice("theme", "Theme",
                                                {{"light", "Light"},
                                                 {"dark", "Dark"},
                                                 {"accent", "Accent"},
                                                 {"gradient", "Gradient"}},
                                                "light"),
                          ToolParameter::text("accent", "Accent color", "#0070F3"),
                          ToolParameter::choice("align", "Align",
                                                {{"left", "Left"}, {"center", "Center"}}, "left")},
           .inputKind = InputKind::text(),
           .runsLive = false,
           .sample = "Ship small, ship often."}) {}

}  // namespace quorvant
