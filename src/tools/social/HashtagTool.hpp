// Hashtags and captions: words to hashtags, blank lines that survive Instagram, repeated
// hashtags removed, or every hashtag stripped.
#pragma once

#include "core/tool/Tool.hpp"

namespace quorvant {

class HashtagTool : public TextTool {
  public:
    static constexpr char kId[] = "hashtags";
    HashtagTool();
    std::string run(const std::string& text, const std::string& mode,
                    const Params& params) const override;
    using TextTool::run;
};

}  // namespace quorvant
