// The "svg" tool's work: minified copies beside the input, PNG renderings at a chosen width, and
// CSS data URIs.
#include <cstdint>

#include "base/Strings.hpp"
#include "base/Utf8.hpp"
#include "core/module/ModuleWork.hpp"
#include "core/tool/OutputNaming.hpp"
#include "tools/extras/ExtraFiles.hpp"
#include "tools/extras/ExtraTools.hpp"
#include "tools/extras/SvgRender.hpp"

namespace quorvant {

namespace {

// 64 shifted by 20 bits is 67,108,864 bytes. readSvg hands the same limit on a second time as the
// text "64 MB", so the two must change together.
constexpr std::uintmax_t kMaxSvgBytes = std::uintmax_t{64} << 20;

std::string readSvg(const Path& file) {
    std::string text = extras::readWhole(file, kMaxSvgBytes, "64 MB");
    if (!utf8::isValid(text))
        throw ToolError::failed("Couldn\u2019t read " + extras::quoted(file) +
                                ": it isn\u2019t UTF-8 text.");
    return text;
}

// Copies from match to match in one pass, so what `to` puts in is not searched again. `from` must
// not be empty: an empty match would leave `at` where it is and the loop would not end.
void replaceAll(std::string& text, std::string_view from, std::string_view to) {
    std::string out;
    out.reserve(text.size());
    std::size_t at = 0;
    for (std::size_t hit; (hit = text.find(from, at)) != std::string::npos; at = hit + from.size())
        out.append(text, at, hit - at).append(to);
    out.append(text, at, std::string::npos);
    text = std::move(out);
}

std::string dataUri(const std::string& text) {
    std::string m = SVGTool::minify(text);
    // The URI ends up between double quotes in CSS, so those inside the markup become single ones
    // first.
    replaceAll(m, "\"", "'");
    // The percent sign goes before the others because the later steps add percent signs of their
    // own: # becomes %23, which a later % step would turn into %2523.
    replaceAll(m, "%", "%25");
    replaceAll(m, "#", "%23");
    replaceAll(m, "<", "%3C");
    replaceAll(m, ">", "%3E");
    replaceAll(m, "\n", " ");
    return "url(\"data:image/svg+xml," + m + "\")";
}

ToolResult perform(const ToolInput& input, const std::string& mode, const Params& params,
                   const ToolContext& context) {
    const std::vector<Path>& files = input.files();
    std::vector<std::string> entries;
    std::vector<Path> written;
    for (const Path& file : files) {
        context.checkCancelled();
        const std::string text = readSvg(file);
        if (mode == "minify") {
            written.push_back(OutputNaming::writeNew(
                file, "min", std::string("svg"), context.outputDirectory, SVGTool::minify(text)));
        } else if (mode == "datauri") {
            entries.push_back(dataUri(text));
        } else {
            double width = params.number("width");
            // A width of 0 counts as not chosen and gives 1024. The output's name takes
            // pixelWidth, filled in by the renderer, not the width asked for.
            if (width == 0) width = 1024;
            int pixelWidth = 0;
            std::optional<std::vector<std::uint8_t>> png = svgrender::png(text, width, &pixelWidth);
            if (!png)
                throw ToolError::failed("Couldn\u2019t render " + file.filename().string() + ".");
            const std::string_view bytes(reinterpret_cast<const char*>(png->data()), png->size());
            written.push_back(OutputNaming::writeNew(file, std::to_string(pixelWidth) + "px",
                                                     std::string("png"), context.outputDirectory,
                                                     bytes));
        }
    }
    if (mode == "datauri") return ToolResult::makeText(join(entries, "\n\n"));
    return ToolResult::makeFiles(std::move(written));
}

}  // namespace

}  // namespace quorvant

// The three modes share one function, which tells them apart by its mode argument; png is its last
// branch, taken for whatever is neither minify nor datauri.
QUORVANT_MODULE_WORK("svg", {"minify", quorvant::perform}, {"png", quorvant::perform},
                     {"datauri", quorvant::perform});
