// The résumé tool: simple Markdown to a one-column PDF of real text, a cover letter in the same
// look, and a check of the text for common weaknesses.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "core/tool/Tool.hpp"

namespace quorvant {

class ResumeTool : public Tool {
  public:
    static constexpr char kId[] = "resume";
    ResumeTool();

    ToolResult perform(const ToolInput& input, const std::string& mode, const Params& params,
                       const ToolContext& context) const override;

    // Past this size a résumé text is refused.
    static constexpr std::size_t kMaxText = 1 << 20;
    // A résumé or letter longer than this many pages is refused before it is drawn.
    static constexpr int kMaxPages = 50;

    static const char* const kTemplate;
    static const std::vector<std::string>& weak();

    // The findings of the check, one "• " line each.
    static std::string check(std::string_view text);
    // The style sheet of a style ("clean", "compact", "classic") and an accent colour.
    static std::string styleSheet(const std::string& style, const std::string& accent);
    // Today's long date above the letter's own HTML.
    static std::string letterHTML(std::string_view text, const Params& params);
    // "<name> — <kind>" from the first "# " line, else "<kind> — <kind>"; made safe for a file.
    static std::string fileBase(std::string_view text, const std::string& mode);
};

}  // namespace quorvant
