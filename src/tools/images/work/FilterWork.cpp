// The filter tool's work: each image with one look, written in its own format.
#include "core/module/ModuleWork.hpp"
#include "tools/images/ImageTools.hpp"
#include "tools/images/ImageWork.hpp"

namespace quorvant {

namespace {

ToolResult filterImage(const ToolInput& input, const std::string& mode, const Params& params,
                       const ToolContext& context) {
    const Path& file = imagework::oneFile(input);
    Image image = Img::load(file);
    std::optional<Image> filtered;
    try {
        filtered = ImageFilters::apply(mode, image, params);
    } catch (const ToolError&) {
        throw;
    } catch (const std::bad_alloc&) {
        throw;
    } catch (const std::exception&) {
        // The library's own failure, from pixels that could not be decoded or computed.
        throw ToolError::failed("Filter failed.");
    }
    const ImageType type = imagework::redrawType(file);
    return ToolResult::makeFiles({imagework::writeOutput(
        *filtered, file, mode, type.preferredExtension, type, 0.92, false, context)});
}

// One row per look the filters have.
std::vector<ModeWork> lookRows() {
    static const std::vector<std::string> looks = ImageFilters::looks();
    std::vector<ModeWork> rows;
    for (const std::string& look : looks) rows.push_back({look.c_str(), filterImage});
    return rows;
}

}  // namespace

}  // namespace quorvant

QUORVANT_MODULE_WORK_ROWS("imgfilter", quorvant::lookRows);
