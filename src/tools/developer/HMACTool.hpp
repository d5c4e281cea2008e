// The HMAC tool: a keyed hash of a text's bytes with SHA-256, SHA-384 or SHA-512.
#pragma once

#include "core/tool/Tool.hpp"

namespace quorvant {

class HMACTool : public TextTool {
  public:
    static constexpr char kId[] = "hmac";
    HMACTool();
    std::string run(const std::string& text, const std::string& mode,
                    const Params& params) const override;
    using TextTool::run;
    bool readsStream(const std::string& mode) const override;
    std::string runStream(TextStream& text, const std::string& mode,
                          const Params& params) const override;
};

}  // namespace quorvant
