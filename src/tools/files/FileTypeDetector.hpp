// The "filetype" tool: what a file really is from its first bytes, beside its type by name, its
// size and its first 16 bytes, with a warning when the name's extension contradicts the contents.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <utility>

#include "core/tool/Tool.hpp"

namespace quorvant {

class FileTypeDetector : public Tool {
  public:
    static constexpr char kId[] = "filetype";
    FileTypeDetector();

    // (description, extension) of the leading bytes by the signature table (a zip told apart as
    // an OpenDocument file by its first entry when the bytes hold it), then by sniffing text;
    // nothing when neither recognises them.
    static std::optional<std::pair<std::string, std::string>> detect(
        std::span<const std::uint8_t> bytes);

    ToolResult perform(const ToolInput& input, const std::string& mode, const Params& params,
                       const ToolContext& context) const override;
};

}  // namespace quorvant
