// The rich view of a tool's text result: a view of its own for eight kinds of result, else the
// view of the shape found in the text. The choice and the shape are worked out once per result
// and kept with it, so redraws never parse the text again.
//
//     const auto visual = VisualOutput::choose(request);   // once, when the result arrives
//     if (visual.available()) card->setBody(visual.build(env));
#pragma once

#include <QWidget>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/results/ResultKit.hpp"
#include "core/shape/OutputShape.hpp"
#include "core/tool/ToolValues.hpp"

namespace quorvant::app::results {

class VisualOutput {
  public:
    enum class Special { color, contrast, strength, css, typeScale, markdown, bizwrite, regex };

    struct Request {
        std::string toolID;
        std::string mode;
        std::string output;
        std::string input;  // empty when the tool does not take text
        Params params;
        std::vector<std::string> paramOrder;  // parameter ids in the order the page shows them
    };

    // The tool's own view for this result, if it has one. Pure; exact, case-sensitive ids.
    static std::optional<Special> special(std::string_view toolID, std::string_view mode,
                                          std::string_view output);

    // Runs the choice, and the shape detection when no view of its own applies. Any thread.
    static VisualOutput choose(Request request);

    // A view of its own, or a shape other than plain.
    bool available() const { return special_.has_value() || !shape_.isPlain(); }
    const std::optional<Special>& chosen() const { return special_; }
    const OutputShape& shape() const { return shape_; }
    // The contrast view's input: the parameter values in page order, then the input text.
    std::string contrastInput() const;

    // The view, new each call, without frame or margins; an empty widget when nothing is
    // available. GUI thread.
    QWidget* build(const Env& env, QWidget* parent = nullptr) const;

  private:
    Request request_;
    std::optional<Special> special_;
    OutputShape shape_;
};

}  // namespace quorvant::app::results
