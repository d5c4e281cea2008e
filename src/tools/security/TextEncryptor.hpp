// The "encrypt" tool: text sealed with a password into shareable Base64, and back.
#pragma once

#include "core/tool/Tool.hpp"

namespace quorvant {

class TextEncryptor : public TextTool {
  public:
    static constexpr char kId[] = "encrypt";
    TextEncryptor();
    std::string run(const std::string& text, const std::string& mode,
                    const Params& params) const override;
    using TextTool::run;
};

}  // namespace quorvant
