// The "markdown" tool: Markdown to HTML, HTML to plain text, a linked table of contents, the
// links of a text, and Markdown to plain text.
#pragma once

#include "core/tool/Tool.hpp"

namespace quorvant {

class MarkdownTool : public TextTool {
  public:
    static constexpr char kId[] = "markdown";
    MarkdownTool();

    using TextTool::run;
    std::string run(const std::string& text, const std::string& mode,
                    const Params& params) const override;
};

}  // namespace quorvant
