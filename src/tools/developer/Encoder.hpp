// The encoding tool: Base64, percent-encoding, hex bytes, HTML entities and ROT13.
#pragma once

#include <string>
#include <string_view>

#include "core/tool/Tool.hpp"
#include "tools/text/Entities.hpp"

namespace quorvant {

class Encoder : public TextTool {
  public:
    static constexpr char kId[] = "encode";
    Encoder();
    std::string run(const std::string& text, const std::string& mode,
                    const Params& params) const override;
    using TextTool::run;
    // The Base64 and hex modes read standard input a block at a time.
    bool readsStream(const std::string& mode) const override;
    std::string runStream(TextStream& text, const std::string& mode,
                          const Params& params) const override;

    // The shared entity helpers (tools/text/Entities.hpp), under the tool's name.
    static std::string decodeEntities(std::string_view text) {
        return quorvant::decodeEntities(text);
    }
    static std::string encodeEntities(std::string_view text) {
        return quorvant::encodeEntities(text);
    }
};

}  // namespace quorvant
