// The thread splitter: cuts a long text at sentence ends (and at spaces inside very long
// sentences) into posts that fit a platform's length limit, optionally numbered 1/n.
#pragma once

#include "core/tool/Tool.hpp"

namespace quorvant {

class ThreadSplitter : public TextTool {
  public:
    static constexpr char kId[] = "thread";
    ThreadSplitter();
    std::string run(const std::string& text, const std::string& mode,
                    const Params& params) const override;
    using TextTool::run;
};

}  // namespace quorvant
