// The JWT tool: decodes a compact JSON Web Token, checks its HMAC signature against a shared
// secret, or signs a JSON payload as a new HS256 token.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "core/tool/Tool.hpp"

namespace quorvant {

class JWTTool : public TextTool {
  public:
    static constexpr char kId[] = "jwt";
    JWTTool();
    std::string run(const std::string& text, const std::string& mode,
                    const Params& params) const override;
    using TextTool::run;

    // The MAC for "HS256", "HS384" or "HS512" (exact, case-sensitive); nothing for any other name.
    static std::optional<std::vector<std::uint8_t>> hmac(std::string_view algorithm,
                                                         std::span<const std::uint8_t> data,
                                                         std::span<const std::uint8_t> key);
    // Pretty JSON (sorted keys, two-space indent) when the bytes hold an object or array; else
    // the bytes as UTF-8 text with invalid sequences replaced by U+FFFD.
    static std::string pretty(std::string_view bytes);

    // Base64URL without padding, and its reading (nothing when the text is not Base64URL).
    static std::string base64url(std::span<const std::uint8_t> bytes);
    static std::optional<std::vector<std::uint8_t>> readBase64url(std::string_view text);
};

}  // namespace quorvant
