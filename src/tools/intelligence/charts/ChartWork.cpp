// The chart maker's run: points from the pasted CSV, the size checked against the pixel budget,
// the chart drawn at twice the size and returned as PNG.
#include "core/module/ModuleWork.hpp"
#include "platform/img/Img.hpp"
#include "tools/intelligence/Chart.hpp"

namespace quorvant {

namespace {

ToolResult drawChart(const ToolInput& input, const std::string& mode, const Params& params,
                     const ToolContext& context) {
    const std::string text = input.kind() == ToolInput::Kind::text ? input.text() : std::string();
    const std::vector<ChartTool::Point> points = ChartTool::parse(text);
    context.checkCancelled();
    const double width = Params::readNumber(params["width"]);
    const double height = Params::readNumber(params["height"]);
    // The bitmap is drawn at twice the size in each direction.
    if (width > 0 && height > 0 && 4 * width * height > static_cast<double>(Img::kPixelBudget))
        throw ToolError::invalidInput(
            "That chart is too large to draw. Choose a smaller width or "
            "height.");
    const std::unique_ptr<Canvas> canvas =
        chart::render(points, mode, params["title"], params["theme"] == "dark", width, height);
    if (!canvas) throw ToolError::failed("Chart render failed.");
    std::vector<std::uint8_t> png = canvas->png();
    if (png.empty()) throw ToolError::failed("Chart render failed.");
    return ToolResult::makeImage(std::move(png));
}

}  // namespace

}  // namespace quorvant

QUORVANT_MODULE_WORK("chart", {"bar", quorvant::drawChart}, {"line", quorvant::drawChart},
                     {"area", quorvant::drawChart}, {"pie", quorvant::drawChart},
                     {"scatter", quorvant::drawChart});
