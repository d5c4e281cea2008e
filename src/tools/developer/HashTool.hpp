// The hash tool: unkeyed digests (MD5, SHA-1, SHA-256, SHA-384, SHA-512) of a text's bytes.
#pragma once

#include <span>

#include "core/tool/Tool.hpp"
#include "platform/crypto/Crypto.hpp"

namespace quorvant {

class HashTool : public TextTool {
  public:
    static constexpr char kId[] = "hash";
    HashTool();
    std::string run(const std::string& text, const std::string& mode,
                    const Params& params) const override;
    using TextTool::run;
    bool readsStream(const std::string& mode) const override;
    std::string runStream(TextStream& text, const std::string& mode,
                          const Params& params) const override;

    // Lower-case hexadecimal, two digits a byte, no separators.
    static std::string hex(std::span<const std::uint8_t> bytes);
    // Feeds the whole stream to the digester, a piece at a time, and returns its result.
    static std::optional<crypto::Bytes> digestStream(crypto::Digester& digester, TextStream& text);
};

}  // namespace quorvant
