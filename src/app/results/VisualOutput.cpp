/*
 * Picks the view for a tool's text result in one step and builds it in another. choose reads the
 * layouts the tool declares, looks for a special view first, and runs shape detection only when
 * there is none. The answer is stored together with the request, so build merely switches on it
 * and hands the stored texts to the matching widget. An id the catalogue doesn't hold has an empty
 * layout list, so it can't get a special view.
 */
#include "app/results/VisualOutput.hpp"

#include "app/results/MarkdownPreview.hpp"
#include "app/results/RegexHighlight.hpp"
#include "app/results/ShapeViews.hpp"
#include "app/results/ToolViews.hpp"
#include "core/catalog/ToolRegistry.hpp"

namespace quorvant::app::results {

namespace {

// The layouts the catalogued tool `toolID` declares; none for an id the catalogue does not hold.
const std::vector<ResultLayout>& layoutsOf(std::string_view toolID) {
    // Static because the function returns a reference: a local list would be gone by the time the
    // caller reads it.
    static const std::vector<ResultLayout> none;
    const Tool* tool = ToolRegistry::tool(std::string(toolID));
    return tool ? tool->layouts() : none;
}

}  // namespace

std::optional<VisualOutput::Special> VisualOutput::special(std::string_view toolID,
                                                           std::string_view mode,
                                                           std::string_view output) {
    using Kind = ResultLayout::Kind;
    // Layouts are tried in the order declared, and the first one covering the mode with a special
    // kind decides. If its output check fails, the function returns nothing at once and later
    // layouts aren't tried; only the shape kinds under default let the loop go on.
    for (const ResultLayout& layout : layoutsOf(toolID)) {
        if (!layout.covers(mode)) continue;
        switch (layout.kind) {
            case Kind::colors:
                if (!OutputShape::colors(output).empty()) return Special::color;
                return std::nullopt;
            case Kind::contrast:
                if (OutputShape::contrast(output)) return Special::contrast;
                return std::nullopt;
            case Kind::strength:
                if (OutputShape::strength(output)) return Special::strength;
                return std::nullopt;
            case Kind::css:
                return Special::css;
            case Kind::typeScale:
                if (!OutputShape::typeScale(output).empty()) return Special::typeScale;
                return std::nullopt;
            case Kind::markdownInput:
                return Special::markdown;
            case Kind::markdownOutput:
                return Special::bizwrite;
            case Kind::regexMatches:
                // Output that begins with this text holds no match list to highlight, so it is
                // left to shape detection.
                if (!output.starts_with("Enter a pattern")) return Special::regex;
                return std::nullopt;
            default:  // a structure found in the text: the shape views draw it
                break;
        }
    }
    return std::nullopt;
}

VisualOutput VisualOutput::choose(Request request) {
    VisualOutput visual;
    visual.special_ = special(request.toolID, request.mode, request.output);
    if (!visual.special_) {
        visual.shape_ =
            OutputShape::detect(layoutsOf(request.toolID), request.mode, request.output);
    }
    // Moved last, because both steps above still read the id, mode and output from the request.
    visual.request_ = std::move(request);
    return visual;
}

std::string VisualOutput::contrastInput() const {
    std::string joined;
    for (std::size_t i = 0; i < request_.paramOrder.size(); ++i) {
        // Values "#fff" and "#000" with the input "x" give "#fff #000 x". With no parameters the
        // result still starts with the space added before the input.
        if (i > 0) joined += ' ';
        joined += request_.params[request_.paramOrder[i]];
    }
    return joined + " " + request_.input;
}

QWidget* VisualOutput::build(const Env& env, QWidget* parent) const {
    const Request& r = request_;
    if (!special_) return buildShapeView(shape_, env, parent);
    switch (*special_) {
        case Special::color:
            return new ColorResult(r.output, env, parent);
        case Special::contrast:
            return new ContrastResult(contrastInput(), r.output, parent);
        case Special::strength:
            return new StrengthResult(r.output, env, parent);
        case Special::css:
            return new CSSPreview(qs(r.mode), r.output, env, parent);
        case Special::typeScale:
            return new TypeScalePreview(r.output, parent);
        case Special::markdown:
            return new MarkdownPreview(
                qs(r.input), QStringLiteral("Rendered preview of your Markdown"), env, parent);
        case Special::bizwrite:
            return new MarkdownPreview(qs(r.output), std::nullopt, env, parent);
        case Special::regex:
            return new RegexHighlight(r.input, r.params["pattern"], r.params.flag("i"),
                                      r.params.flag("m"), r.output, env, parent);
    }
    // Each enumerator returns above, so this line only gives the function a result on every path.
    return new QWidget(parent);
}

}  // namespace quorvant::app::results
