// The encoding tool: Base64, percent-encoding, hex bytes, HTML entities and ROT13, with the
// shared HTML-entity decoder other tools call.
#pragma once

#include <string>
#include <string_view>

#include "core/tool/Tool.hpp"

namespace quorvant {

class Encoder : public TextTool {
  public:
    Encoder();
    std::string run(const std::string& text, const std::string& mode,
                    const Params& params) const override;
    using TextTool::run;
    // The Base64 and hex modes read standard input a block at a time.
    bool readsStream(const std::string& mode) const override;
    std::string runStream(TextStream& text, const std::string& mode,
                          const Params& params) const override;

    // Replaces numeric (&#65; &#x41;) and the eleven named entities (&amp; &copy; …); anything
    // it cannot decode stays as written.
    static std::string decodeEntities(std::string_view text);
    // "&", "<", ">", the double quote and the apostrophe as entities; nothing else changes.
    static std::string encodeEntities(std::string_view text);
};

}  // namespace quorvant
