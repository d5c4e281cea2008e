// The compare tool's work: how alike two pictures are, and the first one faded to grey with the
// differences in red, named with the similarity.
#include <cstdio>

#include "core/module/ModuleWork.hpp"
#include "tools/images/ImageWork.hpp"

namespace quorvant {

namespace {

ToolResult compare(const ToolInput& input, const std::string&, const Params&,
                   const ToolContext& context) {
    const std::vector<Path> files =
        input.kind() == ToolInput::Kind::files ? input.files() : std::vector<Path>{};
    if (files.size() != 2) throw ToolError::invalidInput("Add exactly two images.");
    const Image a = Img::load(files[0]);
    context.checkCancelled();
    Image b = Img::load(files[1]);
    if (b.width() != a.width() || b.height() != a.height()) {
        // Stretched to the first picture's size; the aspect ratio is not kept.
        if (std::optional<Image> fitted = Img::resize(b, a.width(), a.height())) b = *fitted;
    }
    context.checkCancelled();
    std::optional<Img::Difference> diff = Img::difference(a, b);
    if (!diff) throw ToolError::failed("Couldn\u2019t compare the images.");
    char similarity[32];
    std::snprintf(similarity, sizeof similarity, "%.1f", diff->similarity);
    const ImageType png = Img::type("png");
    return ToolResult::makeFiles({imagework::writeOutput(
        diff->highlight, files[0], std::string("diff-") + similarity + "pct-similar", "png", png,
        std::nullopt, false, context)});
}

}  // namespace

}  // namespace quorvant

QUORVANT_MODULE_WORK("imgcompare", {"diff", quorvant::compare});
