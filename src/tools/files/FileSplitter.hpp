// The "split" tool: one file cut into numbered parts of a fixed size, and parts joined back in
// name order. Both copy in the kernel where they can (else in 1 MiB pieces) and create every
// file exclusively.
#pragma once

#include "core/tool/ModesTakingOneFile.hpp"
#include "core/tool/Tool.hpp"

namespace quorvant {

class FileSplitter : public Tool, public ModesTakingOneFile {
  public:
    static constexpr char kId[] = "split";
    static constexpr std::size_t kPiece = 1 << 20;

    FileSplitter();

    // The name of part `k` of `name`: "movie.mp4.part001".
    static std::string partName(const std::string& name, std::uint64_t k);
    // The joined file's name for a part's name: "movie.mp4" for "movie.mp4.part002"; the name
    // itself when it does not end in ".part" and digits.
    static std::string joinedName(const std::string& partName);

    ToolResult perform(const ToolInput& input, const std::string& mode, const Params& params,
                       const ToolContext& context) const override;
    // Splitting cuts one file; joining takes several.
    bool takesOneFile(const std::string& mode) const override { return mode == "split"; }
};

}  // namespace quorvant
