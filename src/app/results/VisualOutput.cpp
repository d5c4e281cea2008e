#include "app/results/VisualOutput.hpp"

#include <array>

#include "app/results/MarkdownPreview.hpp"
#include "app/results/RegexHighlight.hpp"
#include "app/results/ShapeViews.hpp"
#include "app/results/ToolViews.hpp"

namespace quorvant::app::results {

namespace {
constexpr std::array<std::string_view, 6> kCssModes = {"gradient", "shadow",   "radius",
                                                       "glass",    "neumorph", "brutal"};
constexpr std::array<std::string_view, 2> kRegexModes = {"matches", "groups"};

template <class List>
bool among(const List& list, std::string_view value) {
    for (auto v : list) {
        if (v == value) return true;
    }
    return false;
}
}  // namespace

std::optional<VisualOutput::Special> VisualOutput::special(std::string_view toolID,
                                                           std::string_view mode,
                                                           std::string_view output) {
    if (toolID == "color") {
        if (!OutputShape::colors(output).empty()) return Special::color;
        return std::nullopt;
    }
    if (toolID == "contrast") {
        if (OutputShape::contrast(output)) return Special::contrast;
        return std::nullopt;
    }
    if (toolID == "strength") {
        if (OutputShape::strength(output)) return Special::strength;
        return std::nullopt;
    }
    if (toolID == "css") {
        if (among(kCssModes, mode)) return Special::css;
        if (mode == "typescale" && !OutputShape::typeScale(output).empty())
            return Special::typeScale;
        return std::nullopt;
    }
    if (toolID == "markdown") {
        if (mode != "stripHTML") return Special::markdown;
        return std::nullopt;
    }
    if (toolID == "bizwrite") return Special::bizwrite;
    if (toolID == "regex") {
        if (among(kRegexModes, mode) && !output.starts_with("Enter a pattern"))
            return Special::regex;
        return std::nullopt;
    }
    return std::nullopt;
}

VisualOutput VisualOutput::choose(Request request) {
    VisualOutput visual;
    visual.special_ = special(request.toolID, request.mode, request.output);
    if (!visual.special_) {
        visual.shape_ = OutputShape::detect(request.toolID, request.mode, request.output);
    }
    visual.request_ = std::move(request);
    return visual;
}

std::string VisualOutput::contrastInput() const {
    std::string joined;
    for (std::size_t i = 0; i < request_.paramOrder.size(); ++i) {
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
    return new QWidget(parent);
}

}  // namespace quorvant::app::results
